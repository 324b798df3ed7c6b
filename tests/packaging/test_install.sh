#!/usr/bin/env bash
# Installs the built tree into a temporary staging folder (DESTDIR) and checks what lands there:
# the program and its library, which the program finds inside the prefix; the desktop entry,
# valid by desktop-file-validate; the icon; and nothing else (no tests, benchmarks or tools).
#   test_install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: test_install.sh BUILD_DIR}
prefix=/opt/kelvo-install-test
stage=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-install.XXXXXX")
trap 'rm -rf "$stage"' EXIT
fail() { echo "test_install: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix

expected=(
  bin/kelvo
  lib/libkelvo_app.so
  lib/libkelvo_ffmpeg.so
  share/applications/kelvo.desktop
  share/icons/hicolor/scalable/apps/kelvo.svg
)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[[ $actual == "$(printf '%s\n' "${expected[@]}" | sort)" ]] ||
  fail "installed files differ from the expected ones:"$'\n'"$actual"
[[ -x $root/bin/kelvo ]] || fail "bin/kelvo is not executable"

# The program loads our library from the prefix (through its RPATH), not from the build tree.
found=$(ldd "$root/bin/kelvo" | awk '$1 == "libkelvo_app.so" { print $3 }')
[[ -n $found && $(realpath "$found") == "$(realpath "$root/lib/libkelvo_app.so")" ]] ||
  fail "kelvo does not find its library inside the prefix: ${found:-not listed}"
! ldd "$root/bin/kelvo" | grep -q 'not found' || fail "kelvo misses libraries: $(ldd "$root/bin/kelvo" | grep 'not found')"
while read -r library; do
  [[ $(realpath "$library") != "$(realpath "$build")"/* || $(realpath "$library") == "$(realpath "$stage")"/* ]] ||
    fail "kelvo still loads $library from the build tree"
done < <(ldd "$root/bin/kelvo" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }')
# The recorder's FFmpeg module is loaded at run time from the library's folder: its own
# libraries resolve there too.
! ldd "$root/lib/libkelvo_ffmpeg.so" | grep -q 'not found' ||
  fail "libkelvo_ffmpeg.so misses libraries: $(ldd "$root/lib/libkelvo_ffmpeg.so" | grep 'not found')"

entry=$root/share/applications/kelvo.desktop
grep -qx 'Name=Kelvo' "$entry" || fail "the entry's name is not Kelvo"
grep -qx 'Exec=kelvo' "$entry" || fail "the entry does not start kelvo"
grep -qx 'Icon=kelvo' "$entry" || fail "the entry's icon is not kelvo"
grep -q '^Categories=' "$entry" || fail "the entry names no category"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
else
  echo "test_install: desktop-file-validate not installed (desktop-file-utils); the entry was not validated"
fi
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/kelvo.svg" || fail "the icon is no SVG"
echo "test_install: installed and checked under $prefix"
