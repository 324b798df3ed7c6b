#!/usr/bin/env bash
# The Firestore protocol definitions: the npm package google-proto-files (pinned, checksum
# verified) is fetched once into a cache outside the repository, and only the files the
# Firestore service needs are kept. Also checks that the Firestore emulator is installed.
set -euo pipefail

version=5.0.3
# sha512 integrity of google-proto-files-5.0.3.tgz as the npm registry publishes it.
integrity='sha512-HrKG4IIPUHaU1E4+J8yETm41N39+pm9z+ZBERNcq+q8ltHRcFwTcxSviqJSuxPiZJNTWmdBhp03xcElCRlQPxA=='
cache=${KELVO_PROTO_CACHE:-/var/cache/kelvo}
dest="$cache/google-proto-files-$version"

# The files the Firestore service needs (the build reads the same list).
mapfile -t files < "$(dirname "${BASH_SOURCE[0]}")/firestore_protos.list"

complete=1
for f in "${files[@]}"; do
  [[ -f "$dest/$f" ]] || complete=0
done

if ((!complete)); then
  command -v npm >/dev/null || { echo "setup: npm is missing (packages nodejs and npm); cannot fetch google-proto-files" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  echo "setup: fetching the Firestore protocol definitions (npm package google-proto-files@$version)"
  if ! (cd "$work" && npm pack --loglevel=error "google-proto-files@$version" >/dev/null); then
    echo "setup: npm could not fetch google-proto-files@$version from the npm registry (see above)" >&2
    exit 1
  fi
  tarball="$work/google-proto-files-$version.tgz"
  actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
  if [[ "$actual" != "$integrity" ]]; then
    echo "setup: google-proto-files-$version.tgz has the wrong checksum ($actual)" >&2
    exit 1
  fi
  mkdir -p "$work/x"
  tar -xzf "$tarball" -C "$work/x" "${files[@]/#/package/}"
  rm -rf "$dest.tmp"
  mkdir -p "$dest.tmp"
  for f in "${files[@]}"; do
    install -D -m 0644 "$work/x/package/$f" "$dest.tmp/$f"
  done
  rm -rf "$dest"
  mv "$dest.tmp" "$dest"
fi

# Without the emulator everything builds, but the local cloud, the integration tests and the
# benchmark cannot run: say so, and where it comes from, without failing the set-up.
# shellcheck source=../services.sh
source "$KELVO_ROOT/scripts/services.sh"
check_firestore_emulator setup || true
if ! command -v java >/dev/null; then
  echo "setup: WARNING: java is missing (package openjdk-17-jre-headless): the Firestore emulator cannot run" >&2
fi
