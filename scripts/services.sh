# Services for tests and the demo, started into a folder that holds their pid files.
# Source it; each function exports what clients need.

# Xvfb on a free display, with openbox so that window-manager behaviour is observable.
start_xvfb() {
  local dir=$1
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.display" 2>"$dir/xvfb.log" &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 100); do
    [[ -s "$dir/xvfb.display" ]] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -1 "$dir/xvfb.display")"
  openbox >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
}

# PulseAudio with a null sink and a source remapped from its monitor: sound played into the
# sink is what the "microphone" hears.
start_pulseaudio() {
  local dir=$1
  command -v pulseaudio >/dev/null || return 0
  export XDG_RUNTIME_DIR="$dir/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=false \
    -L module-native-protocol-unix \
    -L "module-null-sink sink_name=nullsink rate=44100 channels=1" \
    -L "module-remap-source master=nullsink.monitor source_name=nullmic" \
    >"$dir/pulseaudio.log" 2>&1 &
  echo $! >"$dir/pulseaudio.pid"
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  pactl set-default-sink nullsink
  pactl set-default-source nullmic
  # Without a low-latency reader the null sink renders in blocks of up to 2 s, so a new capture
  # stream's first bytes come that late: keep one reader asking for 10 ms on it.
  parec -d nullmic --latency-msec=10 >/dev/null 2>&1 &
  echo $! >"$dir/parec.pid"
  # The reader's latency takes effect once the sink's current block ends.
  sleep 2.5
}

# The Cloud Firestore emulator, which the local cloud, the integration tests and bench firestore
# run. Debian's archive does not carry it: it is Google Cloud's package
# google-cloud-cli-firestore-emulator. KELVO_FIRESTORE_EMULATOR_JAR names another jar.
firestore_emulator_jar() {
  echo "${KELVO_FIRESTORE_EMULATOR_JAR:-/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar}"
}

# Says on stderr, with the prefix $1, that the emulator is missing and where it comes from;
# returns 1 when it is missing.
check_firestore_emulator() {
  local prefix=$1 jar
  jar=$(firestore_emulator_jar)
  [[ -f "$jar" ]] && return 0
  cat >&2 <<MSG
$prefix: MISSING: the Cloud Firestore emulator ($jar not found).
$prefix:   It is not in Debian's archive: it is the package google-cloud-cli-firestore-emulator
$prefix:   from Google Cloud's apt repository. Add that repository as
$prefix:   https://cloud.google.com/sdk/docs/install#deb describes, then run
$prefix:   apt-get install google-cloud-cli-firestore-emulator
$prefix:   Without it everything builds and the unit tests run, but not scripts/run,
$prefix:   scripts/localcloud, the integration and end-to-end tests, nor scripts/bench firestore.
MSG
  return 1
}
