#!/usr/bin/env bash
# Replays a capture through a pseudo-terminal pair into gps_probe and checks
# the values it prints, then that it ends when the far end goes away.
#   gps_probe_test.sh GPS_PROBE CAPTURE
set -u
probe=$1
capture=$2
work=$(mktemp -d)
trap 'kill $socat_pid 2>/dev/null; rm -rf "$work"' EXIT

socat pty,raw,echo=0,link="$work/receiver" pty,raw,echo=0,link="$work/computer" &
socat_pid=$!
for _ in $(seq 50); do [ -e "$work/computer" ] && break; sleep 0.1; done

LC_ALL=C "$probe" --port-name "$work/computer" --sentences both --seconds 20 >"$work/out" 2>"$work/err" &
probe_pid=$!
# The probe has opened the port once its init command arrives.
timeout 10 head -c 13 "$work/receiver" >"$work/init" || true
grep -q 'AT^SGPSS=1,1' "$work/init" || { echo "FAIL: no init command"; exit 1; }

# Why a port does not open, and a mistyped option, as a user sees them.
expect_refusal() {  # exit-code message args...
  local code=$1 message=$2; shift 2
  "$probe" "$@" >/dev/null 2>"$work/refusal"
  local status=$?
  [ $status -eq "$code" ] && grep -q -- "$message" "$work/refusal" ||
    { echo "FAIL: $* gave $status: $(cat "$work/refusal")"; exit 1; }
}
expect_refusal 1 "cannot open $work/computer: in use by another program" --port-name "$work/computer"
expect_refusal 1 "cannot open $work/none: No such file or directory" --port-name "$work/none"
expect_refusal 1 "cannot open $capture: not a terminal device" --port-name "$capture"
expect_refusal 2 "unknown option --rwa" --port-name "$work/computer" --rwa
"$probe" --help | grep -q "gga (the default)" || { echo "FAIL: --help"; exit 1; }
# A receiver ends every sentence with CR LF; the capture's comment lines are no output.
grep -v '^#' "$capture" | sed 's/\r$//; s/$/\r/' >"$work/receiver"
sleep 1
kill $socat_pid
wait $probe_pid
status=$?

fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out"; echo "--- errors"; cat "$work/err"; exit 1; }
[ $status -eq 0 ] || fail "exit status $status"
grep -q 'went away' "$work/err" || fail "did not notice the device going away"
# The capture's last fix: 5129.0620 N, 00632.2905 E, 4 satellites.
grep -q 'PLat=51.48437 HLat=N PLon=6.53817 HLon=E PValid=1 Speed=0 NumSats=4' "$work/out" || fail "position not decoded"
echo "ok"
