#!/usr/bin/env bash
# fixrelay --headless as a user runs it: settings from a file, -d and -s
# after the long options, a client reading with socat, SIGTERM ending it with
# the closing line; clients refused and leaving listed; a taken port, a missing settings file and a mistyped
# option each ending with their exit code and message.
#   fixrelay_headless_test.sh FIXRELAY
set -u
fixrelay=$1
. "$(dirname "$0")/relay_ports.sh"
. "$(dirname "$0")/script_helpers.sh"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"


# Starts a headless relay in the background; its port lands in $port.
start_relay() {  # name args...
  local name=$1; shift
  "$fixrelay" --headless "$@" 2>"$name.err" &
  relay_pid=$!
  pids+=("$relay_pid")
  port=
  for _ in $(seq 100); do
    port=$(relay_port "$name.err")
    [ -n "$port" ] && return 0
    kill -0 "$relay_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

printf '[gpsd]\r\nipport=0\r\njsonport=0\r\ndevice=%s/no-receiver\r\n' "$work" >monitor.ini

# Simulation and debug log, SIGTERM.
start_relay sim --config monitor.ini -d -s --log-dir "$work/logs" || fail "relay did not start"
socat -u TCP:127.0.0.1:"$port" - >client.out &
client_pid=$!
for _ in $(seq 100); do grep -q '^290 ' client.out 2>/dev/null && break; sleep 0.05; done
kill -TERM "$relay_pid"
wait "$relay_pid"; status=$?
wait "$client_pid"
[ $status -eq 0 ] || fail "exit status $status after SIGTERM"
head -1 client.out | grep -q $'^101 Fixrelay 0.72 ready.\r$' || fail "no greeting"
grep -q $'^290 [0-9]\\{6\\} E9,99363 N53,55034 0 8\r$' client.out || fail "no simulation line"
[ "$(tail -1 client.out)" = $'199 Fixrelay 0.72 closing. Good bye.\r' ] || fail "no closing line last"
grep -q 'client 127.0.0.1:[0-9]* connected (1 active)' sim.err || fail "connect not listed"
grep -q 'receiver .*/no-receiver not open: No such file or directory' sim.err || fail "missing receiver not named"
grep -q '|Application         |StartUp   |Ready' logs/debug.log || fail "no debug log"

# Clients over the limit and clients that leave are listed with the count.
start_relay many --config monitor.ini -s || fail "relay for many clients did not start"
clients=()
for n in $(seq 11); do
  socat -u TCP:127.0.0.1:"$port" - >"many-$n.out" &
  clients+=($!); pids+=($!)
  for _ in $(seq 100); do grep -q "($n active)\|refused" many.err && break; sleep 0.05; done
done
grep -q 'client 127.0.0.1:[0-9]* refused: all 10 slots are taken$' many.err || fail "refusal not listed"
kill "${clients[0]}"
for _ in $(seq 100); do grep -q 'disconnected' many.err && break; sleep 0.05; done
grep -q 'client 127.0.0.1:[0-9]* disconnected: closed (9 active)$' many.err || fail "leaving not listed"
kill -TERM "$relay_pid"; wait "$relay_pid" || fail "many clients: exit status $?"

# A debug log that cannot be written (a full device, as root cannot help):
# said once on standard error, and the relay runs on.
mkdir fulllog && ln -s /dev/full fulllog/debug.log
start_relay full --config monitor.ini -d -s --log-dir "$work/fulllog" || fail "relay with a full log did not start"
socat -u TCP:127.0.0.1:"$port" - >full.out &
client_pid=$!
for _ in $(seq 100); do [ "$(grep -c '^290 ' full.out)" -ge 2 ] && break; sleep 0.05; done
kill -TERM "$relay_pid"; wait "$relay_pid"; status=$?; wait "$client_pid"
[ $status -eq 0 ] || fail "full log: exit status $status"
[ "$(grep -c '^290 ' full.out)" -ge 2 ] || fail "full log: reports stopped"
[ "$(grep -c 'debug log: Cannot write file .*/debug.log: No space left on device' full.err)" -eq 1 ] ||
  fail "full log: not reported exactly once"

# A taken port: message with the port and its holder, exit 1.
start_relay first --config monitor.ini || fail "first relay did not start"
printf '[gpsd]\nipport=%s\njsonport=0\n' "$port" >taken.ini
"$fixrelay" --headless --config taken.ini 2>taken.err
status=$?
[ $status -eq 1 ] || fail "taken port: exit status $status"
grep -q "Cannot listen on TCP port $port: .*in use" taken.err || fail "taken port: message"
# The holder is named: the first relay, as its own process sees it.
grep -qx "fixrelay: port $port is held by fixrelay (process $relay_pid)" taken.err ||
  fail "taken port: the holder not named"

# A settings file that is not there: exit 1, naming it.
"$fixrelay" --headless --config "$work/none.ini" 2>missing.err
[ $? -eq 1 ] && grep -q "none.ini: no such file" missing.err || fail "missing settings file"

# Usage errors: exit 2, naming the fault.
"$fixrelay" --headles 2>typo.err
[ $? -eq 2 ] && grep -q "unknown option --headles" typo.err || fail "mistyped option"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$fixrelay" --config monitor.ini 2>nodisplay.err
[ $? -eq 2 ] && grep -q "use --headless" nodisplay.err || fail "no display"
"$fixrelay" --help --config monitor.ini >help.out || fail "--help"
grep -q "Settings: monitor.ini" help.out || fail "--help does not name the settings file"
# A JSON port that QGIS reads as a negative number is warned of; 32767 is not.
for json_port in 32767 32768; do
  printf '[gpsd]\njsonport=%s\n' "$json_port" >json-port.ini
  "$fixrelay" --help --config json-port.ini >"help-$json_port.out" || fail "--help with jsonport $json_port"
done
grep -q "QGIS" help-32767.out && fail "--help warns of jsonport 32767"
grep -q "cannot reach" help-32768.out || fail "--help does not warn of jsonport 32768"
echo "ok"
