#!/usr/bin/env bash
# The offline demo, as a newcomer runs it: scripts/run --with-emr against the built tree
# (KELVO_NO_BUILD=1), on a display of its own with openbox, with the local cloud on free ports.
# Once the app's and the record system's windows show, the run is ended the way the case says —
#   close  the app's window is closed through the window manager (scripts/run ends with status 0)
#   term   scripts/run gets TERM (as from Ctrl-C in a terminal or a service manager)
# — and afterwards none of the processes it started is left, and the local cloud's ports are free.
#   test_run_demo.sh SOURCE_DIR BUILD_DIR
# Exits 77 (skipped) without the Firestore emulator.
set -euo pipefail
source_dir=${1:?usage: test_run_demo.sh SOURCE_DIR BUILD_DIR}
build=${2:?usage: test_run_demo.sh SOURCE_DIR BUILD_DIR}
# shellcheck source=../../scripts/services.sh
source "$source_dir/scripts/services.sh"
check_firestore_emulator test_run_demo 2>/dev/null || { echo "test_run_demo: no Firestore emulator; skipped"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvo-run-demo.XXXXXX")
run_pid=
finish() {
  local status=$?
  set +e
  [[ -n $run_pid ]] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  for pidfile in "$work"/display/*.pid; do
    [[ -e $pidfile ]] && kill "$(cat "$pidfile")" 2>/dev/null
  done
  ((status == 0)) || { echo "--- scripts/run's output:"; cat "$work/run.log" 2>/dev/null; }
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
fail() { echo "test_run_demo: $*" >&2; exit 1; }

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# A port nothing listens on, away from the settings' own (another run may use those).
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    port_open "$port" || { echo "$port"; return; }
  done
}
cloud_port=$(free_port)
firestore_port=$(free_port)
[[ $cloud_port != "$firestore_port" ]] || firestore_port=$((cloud_port + 1))
config=$work/local-demo.json
sed -e "s/127\.0\.0\.1:9099/127.0.0.1:$cloud_port/g" -e "s/127\.0\.0\.1:8080/127.0.0.1:$firestore_port/g" \
  "$source_dir/config/local.json" >"$config"

# The display, and a home of the test's own (settings, the single-instance lock, recordings).
mkdir -p "$work/display" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
start_xvfb "$work/display"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config \
  XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache

# Every process below `pid`, children first.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    descendants "$child"
    echo "$child"
  done
}
# A process still running (a zombie has ended; it only waits for its parent).
alive() { [[ -n $(ps -o stat= -p "$1" 2>/dev/null | grep -v '^Z') ]]; }
window_of() { wmctrl -lp | awk -v pid="$1" '$3 == pid { print $1; exit }'; }
wait_until() { # SECONDS COMMAND...: true once COMMAND succeeds within SECONDS
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
program_pid() { # NAME: the started process of that program name among the run's descendants
  local pid
  for pid in $(descendants "$run_pid"); do
    # (The kernel keeps 15 characters of a program's name.)
    [[ $(ps -o comm= -p "$pid" 2>/dev/null) == "${1:0:15}" ]] && { echo "$pid"; return; }
  done
}

for ending in close term; do
  echo "test_run_demo: $ending"
  KELVO_NO_BUILD=1 KELVO_BUILD_DIR=$build KELVO_CONFIG=$config KELVO_LOG_DIR=$work/logs \
    "$source_dir/scripts/run" --with-emr >"$work/run.log" 2>&1 &
  run_pid=$!

  have_windows() {
    local app emr
    app=$(program_pid kelvo)
    emr=$(program_pid emr-standin)
    [[ -n $app && -n $emr && -n $(window_of "$app") && -n $(window_of "$emr") ]]
  }
  wait_until 180 have_windows || fail "the app's and the record system's windows did not show"
  port_open "$cloud_port" && port_open "$firestore_port" || fail "the local cloud does not listen on its ports"
  grep -q 'RIVERA, JORDAN' "$work/run.log" || fail "the record system does not show a seeded patient"
  started=$(descendants "$run_pid")
  for program in kelvo emr-standin kelvo-localcloud java; do
    [[ -n $(program_pid "$program") ]] || fail "$program is not running"
  done

  case $ending in
  close)
    wmctrl -i -c "$(window_of "$(program_pid kelvo)")"
    ;;
  term)
    kill -TERM "$run_pid"
    ;;
  esac
  run_ended() { ! alive "$run_pid"; }
  wait_until 60 run_ended || fail "scripts/run did not end"
  set +e
  wait "$run_pid"
  status=$?
  set -e
  run_pid=
  if [[ $ending == close ]]; then
    ((status == 0)) || fail "scripts/run ended with status $status after the app's window closed"
  fi
  # The stops are asked for, not awaited, for the record system: give everything a moment.
  left=()
  ended() {
    left=()
    local pid
    for pid in $started; do
      alive "$pid" && left+=("$pid $(ps -o args= -p "$pid" 2>/dev/null | cut -c1-80)")
    done
    ((${#left[@]} == 0))
  }
  wait_until 20 ended || fail "processes left behind: $(printf '\n  %s' "${left[@]}")"
  ! port_open "$cloud_port" && ! port_open "$firestore_port" || fail "the local cloud's ports are still open"
done
echo "test_run_demo: passed"
