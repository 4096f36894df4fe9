#!/usr/bin/env bash
# fixrelay --headless read by the programs surveyors run, each against the
# JSON port on its default addresses, fed through a pseudo-terminal:
#  - QGIS's own GPS detector (python3-qgis, headless), on a capture and in
#    simulation mode: detection, updates, last position, fix type, satellites;
#  - Python's gps module with "localhost", where /etc/hosts names ::1 first;
#  - gpspipe -R (raw sentences), gpspipe -w HOST:PORT:DEVICE, ?DEVICE; by a
#    raw socket;
#  - a small libgps program (when built): mode, position, altitude, DGPS
#    status, the device echo and the error for another device;
#  - a machine without IPv6: the ::1 port is skipped with a note.
# It runs in private network and mount namespaces (unshare; as a user with
# -r): the loopback there is its own, so the fixed port 2948 is free and
# nothing races for it, and /etc/hosts is replaced by a bind mount that only
# this test sees. It fails when the namespaces cannot be made.
#   gpsd_real_clients_test.sh FIXRELAY DATA_DIR E2E_DATA_DIR [LIBGPS_CLIENT]
set -u
. "$(dirname "$0")/script_helpers.sh"
if [ "${1:-}" != --inside ]; then
  as_user=()
  [ "$(id -u)" -eq 0 ] || as_user=(-r)
  exec unshare "${as_user[@]}" -n -m -- bash "$0" --inside "$@" ||
    { echo "FAIL: cannot make private namespaces (unshare -n -m)"; exit 1; }
fi
shift
fixrelay=$1
data=$2
e2e_data=$3
libgps_client=${4:-}
python=/usr/bin/python3  # Debian's, which has the gps and qgis modules
port=2948
# In /tmp itself, whatever TMPDIR says: libgps writes a WATCH into 80
# bytes, so a client naming the receiver needs a short path to it.
work=$(mktemp -d /tmp/rc.XXXXXX)
pids=()
stop() { for pid in "$@"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done; }
trap 'stop "${pids[@]}"; rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"


ip link set lo up || fail "no loopback in the private network namespace"
printf '::1 localhost ip6-localhost\n127.0.0.1 localhost\n' >hosts
mount --bind "$work/hosts" /etc/hosts || fail "cannot bind-mount a hosts file"
[ "$("$python" -c 'import socket; print(socket.getaddrinfo("localhost", 2948, type=socket.SOCK_STREAM)[0][4][0])')" = "::1" ] ||
  fail "localhost does not resolve to ::1 first"
"$python" -c 'import gps, qgis.core' 2>/dev/null || fail "Python's gps or qgis module missing (python3-gps, python3-qgis)"
command -v gpspipe >/dev/null || fail "gpspipe missing (gpsd-clients)"

socat pty,raw,echo=0,link="$work/gps" pty,raw,echo=0,link="$work/feed" 2>socat.err &
pids+=($!)
wait_for 5 test -e "$work/feed" || fail "no pseudo-terminal"

# Replays CAPTURE into the receiver PASSES times (0: over and over), a
# cycle every 0.1 s.
feed() {
  grep -av '^#' "$1" | sed 's/\r$//' >"$work/cycle.nmea"
  local pass=0
  while [ "$2" -eq 0 ] || [ "$pass" -lt "$2" ]; do
    pass=$((pass + 1))
    while IFS= read -r sentence; do
      printf '%s\r\n' "$sentence"
      case $sentence in \$G?RMC*) sleep 0.1 ;; esac
    done <"$work/cycle.nmea"
  done >"$work/feed"
}
# Starts the relay with extra arguments; waits for its JSON port.
start_relay() {
  printf '[gpsd]\nipport=0\ndevice=%s/gps\njsonport=%s\n' "$work" "$port" >monitor.ini
  "$fixrelay" --headless --config monitor.ini "$@" 2>relay.err &
  relay_pid=$!
  pids+=("$relay_pid")
  wait_for 10 grep -q "listening for JSON clients on 127.0.0.1 port $port" relay.err || fail "no JSON port"
}

cat >qgis_client.py <<'EOF'
# QGIS's GPS detector, as its GPS panel uses it, for SECONDS; prints what
# the last update said.
import os, sys
from qgis.core import QgsApplication, QgsGpsDetector
from qgis.PyQt.QtCore import QTimer
app = QgsApplication([], False)
app.initQgis()
seen = {"updates": 0, "last": None}
def on_update(info):
    seen["updates"] += 1
    seen["last"] = info
def on_detected(connection):
    seen["connection"] = connection  # kept alive
    connection.stateChanged.connect(on_update)
def on_failed():
    print("detection failed")
    app.exit(1)
detector = QgsGpsDetector("127.0.0.1:%s:" % sys.argv[1])
detector.detected.connect(on_detected)
detector.detectionFailed.connect(on_failed)
QTimer.singleShot(0, detector.advance)
QTimer.singleShot(int(float(sys.argv[2]) * 1000), lambda: app.exit(0))
if app.exec_() != 0:
    sys.exit(1)
info = seen["last"]
if info is None:
    sys.exit("no update")
print("updates %d lat %.6f lon %.6f fixType %d satellitesUsed %d" %
      (seen["updates"], info.latitude, info.longitude, info.fixType, info.satellitesUsed))
EOF
# "updates N lat ..." with the number of updates cut away.
qgis_sees() { sed 's/^updates [0-9]* //' qgis.out; }

# --- a receiver's capture: QGIS, Python, gpsd's tools, a raw socket.
start_relay
wait_for 10 grep -q "listening for JSON clients on ::1 port $port" relay.err || fail "no JSON port on ::1"
# The detector gives up unless data comes within 2 s of its connection:
# six passes from then on, so that its last update is the capture's last.
(wait_for 60 grep -q 'JSON client 127.0.0.1:.* connected' relay.err && feed "$data/mtk-3329.log" 6) &
feeder=$!
pids+=("$feeder")
timeout 90 "$python" qgis_client.py "$port" 10 >qgis.out 2>qgis.err || fail "QGIS: $(cat qgis.out)"
updates=$(sed -n 's/^updates \([0-9]*\) .*/\1/p' qgis.out)
# 30 seconds of the capture, each with GGA, GSA, GSV and RMC.
[ "${updates:-0}" -ge 30 ] || fail "QGIS: only ${updates:-no} updates"
# The capture's last fix: 5129.0620 N, 00632.2904 E; GSA 2D with 4 satellites.
[ "$(qgis_sees)" = "lat 51.484367 lon 6.538173 fixType 2 satellitesUsed 4" ] || fail "QGIS saw $(cat qgis.out)"

stop "$feeder"
feed "$data/mtk-3329.log" 0 &
feeder=$!
pids+=("$feeder")

cat >python_client.py <<'EOF'
import gps
session = gps.gps(host="localhost", port="2948", mode=gps.WATCH_ENABLE)
for report in session:
    if report["class"] == "TPV" and report.get("mode", 0) >= 2:
        print("%d %.6f %.6f" % (report.mode, report.lat, report.lon))
        break
EOF
timeout 20 "$python" python_client.py >python.out 2>python.err || fail "Python with localhost"
grep -Eq '^2 51\.4843[0-9]{2} 6\.5381[0-9]{2}$' python.out || fail "Python: $(cat python.out)"
grep -q 'JSON client ::1:[0-9]* connected' relay.err || fail "Python did not come over ::1"

timeout 20 gpspipe -R -n 30 127.0.0.1:"$port" >raw.out 2>gpspipe-R.err || fail "gpspipe -R"
tr -d '\r' <raw.out | grep -a '^\$' | sort -u >raw-sentences.out
[ -s raw-sentences.out ] || fail "gpspipe -R: no sentences"
comm -23 raw-sentences.out <(sort -u "$work/cycle.nmea") | grep -q . && fail "gpspipe -R: sentences not of the capture"
grep -qa '"class":"TPV"' raw.out && fail "gpspipe -R: got TPV instead of sentences"

timeout 20 gpspipe -w -n 8 127.0.0.1:"$port":"$work/gps" >device.out 2>gpspipe-w.err || fail "gpspipe -w with a device"
grep -q "^{\"class\":\"WATCH\",.*\"device\":\"$work/gps\"" device.out || fail "gpspipe -w: no device in WATCH"
grep -q '"class":"TPV"' device.out || fail "gpspipe -w with a device: no TPV"

"$python" - "$port" "$work/gps" >device-ask.out 2>device-ask.err <<'EOF' || fail "?DEVICE; by a raw socket"
import json, socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
s.sendall(b"?DEVICE;")  # no line end
got = b""
while got.count(b"\n") < 2:
    got += s.recv(4096)
device = json.loads(got.split(b"\r\n")[1])
assert device["class"] == "DEVICE" and device["path"] == sys.argv[2], device
print("ok")
EOF
stop "$feeder"

# --- a differential fix of two systems: a libgps program.
if [ -n "$libgps_client" ]; then
  feed "$e2e_data/dgps-glonass-sbas.log" 0 &
  feeder=$!
  pids+=("$feeder")
  "$libgps_client" 127.0.0.1 "$port" 2 >libgps.out 2>libgps.err || fail "libgps client"
  "$libgps_client" 127.0.0.1 "$port" 2 "$work/gps" >libgps-device.out 2>libgps-device.err ||
    fail "libgps client watching the device"
  "$libgps_client" 127.0.0.1 "$port" 1 /dev/ttyUSB7 >libgps-other.out 2>libgps-other.err ||
    fail "libgps client watching another device"
  for out in libgps.out libgps-device.out; do
    grep -Eq '^TPV mode=3 status=2 lat=53\.550340 lon=9\.993630 alt=4[0-5]\.0 altMSL=4[0-5]\.0$' "$out" ||
      fail "libgps ($out): no DGPS 3D fix with its altitude"
    grep -q 'alt=nan' "$out" && fail "libgps ($out): an altitude it cannot read"
  done
  grep -qx "WATCH device=$work/gps" libgps-device.out || fail "libgps: the device not echoed"
  [ "$(cat libgps-other.out)" = "ERROR No such device as /dev/ttyUSB7" ] ||
    fail "libgps: another device: $(cat libgps-other.out)"
  stop "$feeder"
fi
stop "$relay_pid"

# --- simulation, no receiver: QGIS sees the simulated position.
start_relay -s
timeout 60 "$python" qgis_client.py "$port" 5 >qgis.out 2>qgis.err || fail "QGIS in simulation: $(cat qgis.out)"
# The default simulated position: E9,99363 N53,55034, 8 satellites.
qgis_sees | grep -q '^lat 53.550340 lon 9.993630 fixType [0-9]* satellitesUsed 8$' ||
  fail "QGIS in simulation saw $(cat qgis.out)"
stop "$relay_pid"

# --- no IPv6 on the machine: 127.0.0.1 alone, with a note.
ip -6 addr del ::1/128 dev lo || fail "cannot take ::1 away"
start_relay
grep -q "JSON clients on ::1 port $port: .*skipped" relay.err || fail "no note on the missing ::1"
grep -qi 'runs on without JSON clients' relay.err && fail "the JSON port given up for a missing family"
timeout 10 gpspipe -w -n 1 127.0.0.1:"$port" >ipv4.out 2>ipv4.err || fail "gpspipe on 127.0.0.1, IPv4 only"
grep -q '"class":"VERSION"' ipv4.out || fail "no VERSION on 127.0.0.1, IPv4 only"
echo "ok"
