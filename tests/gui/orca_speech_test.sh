#!/usr/bin/env bash
# Listens to the real program through Orca: restores a sample archive and then
# a corrupt one, driven by key presses, and checks that what Orca hands to the
# speech synthesizer includes each run's closing line. Then, with every core
# the test is given kept busy, a run of 5,000,000 records, a log line each:
# its closing line must be spoken within a second and a half of the output
# being put in place, and a key pressed meanwhile must be echoed. The run
# itself takes about a quarter of a second there, so the window is still
# drawing its last lines when the output is in place: the bound is what it
# takes the window to catch up under that load.
#
#   orca_speech_test.sh PROGRAM SAMPLE_MAKER CONSOLE_RESTORER
#
# The console restorer gives the corrupt archive's "ERROR:" line, which the
# window logs in the same words.
#
# Everything runs in a world of its own: a virtual X server (never the
# caller's display, where the accessibility bus would be announced to the
# desktop's own screen reader), a private D-Bus session, its accessibility
# bus, and a speech-dispatcher whose one voice appends each utterance to a
# file instead of making a sound, so nothing waits on audio. When a check
# fails, what Orca meant to say (from its debug log) is shown beside it.
#
# Exits 77 (skipped) when a tool is missing, except under CI=true, where
# scripts/install-deps.sh has put them there.
set -euo pipefail

program=$(realpath "$1")
sample_maker=$(realpath "$2")
restorer=$(realpath "$3")
bus_launcher=/usr/libexec/at-spi-bus-launcher

# shellcheck source=tests/gui/x_session.sh
source "$(dirname "$0")/x_session.sh"

if [[ -z ${ZUV_SPEECH_SESSION:-} ]]; then
  require_tools xvfb-run dbus-run-session dbus-send orca speech-dispatcher xdotool "$bus_launcher"
  # Orca will not start beside another Orca of the same user (the user's own
  # screen reader, perhaps), and must not replace it.
  if pgrep -u "$(id -u)" -x orca >/dev/null; then
    [[ ${CI:-} != true ]] || { echo "ERROR: another Orca runs for this user" >&2; exit 1; }
    echo "another Orca runs for this user: skipped"
    exit 77
  fi
  # The whole listening session is bounded, whatever hangs inside it.
  ZUV_SPEECH_SESSION=1 exec timeout -k 5 150 xvfb-run -a -s "-screen 0 1280x800x24" \
    dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
pids=()
# Stops the processes in the reverse order of their start, each before the
# next, so that none of them sees another go and starts it again.
cleanup() {
  local i pid deadline
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    # Orca can take a while to hear a signal while it waits on the bus.
    deadline=$((SECONDS + 5))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT


spoken=$work/spoken.txt
fail() {
  echo "ERROR: $1" >&2
  echo "--- spoken:" >&2
  cat "$spoken" >&2 2>/dev/null || true
  echo "--- Orca's speech, from its debug log:" >&2
  grep -a "SPEECH OUTPUT" "$work/orca.log" >&2 2>/dev/null || true
  echo "--- program:" >&2
  cat "$work/program.log" >&2 2>/dev/null || true
  exit 1
}

# Nothing of the caller's settings is read or written.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
touch "$spoken"

"$sample_maker" "$work" >/dev/null
"$sample_maker" "$work" 5000000 >/dev/null
# A digest that no longer matches: the run fails at its first record.
cp "$work/sample.zuv" "$work/corrupt.zuv"
printf '\xff' | dd of="$work/corrupt.zuv" bs=1 seek=40 conv=notrunc status=none
if (cd "$work" && "$restorer" corrupt.zuv unused >console.txt); then
  fail "the corrupt archive was restored"
fi
error_line=$(tail -n 1 "$work/console.txt")
[[ $error_line == "ERROR: "* ]] || fail "the console restorer ended with: $error_line"

# The voice writes each utterance as a line, in UTF-8; the module quotes it
# for the shell. Audio goes to libao's null driver, which never blocks.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
LogLevel 2
LogDir "$work"
DisableAutoSpawn
AudioOutputMethod "libao"
AddModule "transcript" "sd_generic" "transcript.conf"
DefaultModule "transcript"
DefaultLanguage "en"
EOF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/transcript.conf" <<EOF
GenericExecuteSynth "printf '%s\\\\n' '\$DATA' >>'$spoken'"
GenericDefaultCharset "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "transcript"
EOF
echo "default_driver=null" >"$HOME/.libao"

"$bus_launcher" --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
# Asked without starting it, so that the bus does not start twice.
bus_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
}
poll 20 bus_up || fail "the accessibility bus did not start"

speech-dispatcher --run-single --timeout 0 --config-dir "$XDG_CONFIG_HOME/speech-dispatcher" \
  >"$work/speechd.out" 2>&1 &
pids+=($!)
socket_up() { [[ -S $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock ]]; }
poll 20 socket_up || fail "speech-dispatcher did not start"

orca -u "$work/orca" --debug-file "$work/orca.log" >"$work/orca.out" 2>&1 &
pids+=($!)
orca_ready() { grep -aqF "Screen reader on" "$spoken"; }
poll 30 orca_ready || fail "Orca did not start"

# Every key press passes through Orca before it reaches the program, so few
# are pressed: the program starts in the work folder with the archive named
# on its command line, and the paths typed are short.
#
# Starts the program with archive $1 in its field, and waits until Orca has
# taken up its window and spoken $2.
start_program() {
  (cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    exec "$program" "$1" >>"$work/program.log" 2>&1) &
  program_pid=$!
  pids+=("$program_pid")
  poll 30 find_window || fail "the window did not appear"
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  poll 30 heard "$2" || fail "Orca did not read the window"
}
heard() { grep -aqF -- "$1" "$spoken"; }
# Orca echoes a key as a line of its own.
echoed() { grep -aqxF -- "$1 " "$spoken"; }
start_program sample.zuv "ZUV Decompressor"

# Types $1 into the field that Alt+$2 leads to, replacing its text, and
# presses Return there.
run_with() {
  xdotool key "alt+$2" ctrl+a
  xdotool type --delay 50 "$1"
  xdotool key Return
}

run_with restored o
poll 60 heard "SUCCESS! Saved to: $work/restored.exe" || fail "the success was not spoken"
run_with corrupt.zuv s
poll 60 heard "$error_line" || fail "the failure was not spoken: $error_line"
# A window of its own, the archive named on its command line: only the
# output's four letters are typed, each echoed before the load begins.
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
start_program many.zuv "many.zu"
xdotool key alt+o
xdotool type --delay 50 many
poll 30 echoed y || fail "Orca did not echo the typing"
errors_before=$(grep -ac keyEventError "$work/program.log" || true)
# Busy loops on every core the test may use, for as long as the long run.
load=()
for ((i = 0; i < $(nproc); i++)); do
  (while :; do :; done) &
  load+=($!)
done
pids+=("${load[@]}")
xdotool key Return
# A key pressed during the run is echoed as any other.
xdotool key shift
# Times taken here, a few milliseconds apart: when the output stands, and
# when its closing line has been spoken.
success="SUCCESS! Saved to: $work/many.exe"
deadline=$((SECONDS + 60))
until [[ -e $work/many.exe ]]; do
  ((SECONDS < deadline)) || fail "the long run did not put its output in place"
  sleep 0.005
done
in_place=$EPOCHREALTIME
until heard "$success"; do
  ((SECONDS < deadline)) || fail "the long run's success was not spoken"
  sleep 0.005
done
spoken_at=$EPOCHREALTIME
kill "${load[@]}"
delay_ms=$(((${spoken_at/./} - ${in_place/./}) / 1000))
echo "The long run's success was spoken $delay_ms ms after its output was in place"
((delay_ms <= 1500)) || fail "the long run's success came $delay_ms ms after its output"
echoed "left shift" || fail "the key pressed during the long run was not echoed"
# Qt waits only briefly for Orca's answer to each key event, which Orca may
# miss on a machine this busy; the key still reaches the program, and Orca
# echoes it. More misses than the two keys' presses and releases would be
# the program's own events crowding the bus.
errors=$(($(grep -ac keyEventError "$work/program.log" || true) - errors_before))
echo "Key events Orca answered too late during the long run: $errors"
((errors <= 4)) || fail "$errors key events during the long run went unanswered by Orca"

echo "Spoken:"
cat "$spoken"
