#!/usr/bin/env bash
# fixview --print against the real relay: the relay in simulation mode on a
# port of its choosing shows its position in the viewer; the relay stopped is seen as
# "connection closed", and started again on the same port it is found again
# by the viewer's watchdog. Then the same position through the relay's gpsd
# JSON port, which the viewer tells from its first line.
#   fixview_with_relay_test.sh FIXRELAY FIXVIEW
# Runs in a network of its own (scripts/in-private-network), where the port
# the relay gave up is still free when it starts again, and the JSON port
# (which cannot be left to the system: 0 means none) is the default one.
set -u
fixrelay=$1
fixview=$2
. "$(dirname "$0")/../../../relay/tests/e2e/relay_ports.sh"
. "$(dirname "$0")/../../../relay/tests/e2e/script_helpers.sh"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

start_relay() {  # ipport [jsonport]
  printf '[gpsd]\nipport=%s\njsonport=%s\ndevice=%s/no-receiver\n' "$1" "${2:-0}" "$work" >relay.ini
  "$fixrelay" --headless -s --config relay.ini 2>relay.err &
  relay_pid=$!
  pids+=("$relay_pid")
  port=
  for _ in $(seq 100); do
    port=$(relay_port relay.err)
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  return 1
}

start_viewer() {  # usegps_port
  printf '[monitor]\nusegps_addr=127.0.0.1\nusegps_port=%s\n' "$1" >viewer.ini
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 \
    "$fixview" --print --config viewer.ini >viewer.out 2>viewer.err &
  viewer_pid=$!
  pids+=("$viewer_pid")
}

# Waits up to $1 seconds for a viewer line matching $2 after line $3.
await() {
  for _ in $(seq $(($1 * 20))); do
    tail -n +"$3" viewer.out | grep -q -- "$2" && return 0
    sleep 0.05
  done
  return 1
}

start_relay 0 || fail "relay did not start"
start_viewer "$port"
# The simulated position E9,99363 N53,55034, 0 km/h, 8 satellites.
position='E 09°59'"'"'37"  N 53°33'"'"'01"  SOG 0  UTC [0-9]\{6\}  sats 8  connected'
await 10 "$position" 1 || fail "the relay's position was not shown"

kill -TERM "$relay_pid"
wait "$relay_pid" || fail "relay exit status $?"
seen=$(wc -l <viewer.out)
await 5 "connection closed" "$seen" || fail "the relay's end was not seen"

seen=$(wc -l <viewer.out)
start_relay "$port" || fail "relay did not start again on port $port"
await 15 "$position" "$seen" || fail "the relay was not found again"

kill -TERM "$viewer_pid"
wait "$viewer_pid" || fail "viewer exit status $?"

# The JSON port: a simulated report has a position and no satellites.
kill -TERM "$relay_pid"
wait "$relay_pid"
start_relay 0 2948 || fail "relay did not start with a JSON port"
json_port=$(relay_json_port relay.err)
[ "$json_port" = 2948 ] || fail "the JSON port was not opened"
start_viewer "$json_port"
json_position='E 09°59'"'"'37"  N 53°33'"'"'01"  SOG 0  UTC [0-9]\{6\}  sats 0  connected'
await 10 "$json_position" 1 || fail "the position from the JSON port was not shown"
kill -TERM "$viewer_pid"
wait "$viewer_pid" || fail "viewer exit status $?"
echo "ok"
