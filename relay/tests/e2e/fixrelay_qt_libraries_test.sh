#!/usr/bin/env bash
# Which Qt libraries the relay maps: --headless only Qt Core and Qt Network,
# never Qt Gui or Qt Widgets; with a window (offscreen) Qt Widgets too, which
# also shows that the check below sees them. The window, ended by SIGTERM
# while it shows that its JSON port is taken, tells its client good-bye and
# exits with 0.
#   fixrelay_qt_libraries_test.sh FIXRELAY
set -u
. "$(dirname "$0")/script_helpers.sh"
fixrelay=$1
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

# The waits below are limits on waiting for a loaded machine, never
# measures of speed.

# The TCP port process $1 listens on, from the kernel's socket table.
listening_port() {
  local inodes inode hex
  inodes=$(for fd in /proc/"$1"/fd/*; do readlink "$fd"; done 2>/dev/null |
             sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
  for inode in $inodes; do
    # Columns: sl local_address rem_address st ... inode (10th); st 0A is LISTEN.
    hex=$(awk -v inode="$inode" '$4 == "0A" && $10 == inode { sub(/.*:/, "", $2); print $2; exit }' \
            /proc/net/tcp /proc/net/tcp6)
    [ -n "$hex" ] && { echo $((16#$hex)); return; }
  done
}

printf '[gpsd]\r\nipport=0\r\njsonport=0\r\ndevice=%s/no-receiver\r\n' "$work" >headless.ini

# Headless: up and serving before its libraries are read.
"$fixrelay" --headless --config headless.ini -s 2>headless.err &
headless_pid=$!
pids+=("$headless_pid")
for _ in $(seq 600); do grep -q 'listening on TCP port' headless.err && break; sleep 0.05; done
grep -q 'listening on TCP port' headless.err || fail "the headless relay did not start"
cp /proc/"$headless_pid"/maps headless.maps || fail "cannot read the maps of $headless_pid"
grep -q 'libQt6Core\.so' headless.maps || fail "no Qt Core among the headless relay's libraries"
grep -q 'libQt6Network\.so' headless.maps || fail "no Qt Network among the headless relay's libraries"
if grep -E 'libQt6(Gui|Widgets)\.so' headless.maps; then fail "the headless relay maps Qt Gui or Qt Widgets"; fi
taken_port=$(sed -n 's/.*listening on TCP port \([0-9]*\).*/\1/p' headless.err)

# The window, on the offscreen platform, its JSON port the one the headless
# relay holds: it shows a message box about it and serves on.
printf '[gpsd]\r\nipport=0\r\njsonport=%s\r\ndevice=%s/no-receiver\r\n' "$taken_port" "$work" >window.ini
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$fixrelay" --config window.ini -s 2>window.err &
pid=$!
pids+=("$pid")
port=
for _ in $(seq 600); do
  port=$(listening_port "$pid")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the window relay ended"
  sleep 0.05
done
[ -n "$port" ] || fail "the window relay does not listen"
cp /proc/"$pid"/maps window.maps || fail "cannot read the maps of $pid"
grep -q 'libQt6Widgets\.so' window.maps || fail "the window relay maps no Qt Widgets"
socat -u TCP:127.0.0.1:"$port" - >client.out &
client_pid=$!
for _ in $(seq 600); do grep -q '^290 ' client.out 2>/dev/null && break; sleep 0.05; done
grep -q '^290 ' client.out || fail "the window relay sent no position"
[ "$(listening_port "$headless_pid")" = "$taken_port" ] ||
  fail "the headless relay no longer held the window's JSON port"
kill -TERM "$pid"
wait "$pid"; status=$?
wait "$client_pid"
[ $status -eq 0 ] || fail "window exit status $status after SIGTERM"
[ "$(tail -1 client.out)" = $'199 Fixrelay 0.72 closing. Good bye.\r' ] || fail "no closing line last"

kill -TERM "$headless_pid"; wait "$headless_pid" || fail "headless exit status $?"
echo "ok"
