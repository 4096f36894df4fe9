#!/usr/bin/env bash
# fixrelay --headless read by clients written for gpsd: a capture replayed
# through a pseudo-terminal, and on the JSON port `gpspipe -w` and Python's
# gps module read its positions while `gpspipe -r` gets its sentences byte
# for byte.
#   gpsd_clients_test.sh FIXRELAY CAPTURE
# Runs in a network of its own (scripts/in-private-network), so the JSON
# port (which cannot be left to the system: 0 means none) is the default one.
set -u
fixrelay=$1
capture=$2
. "$(dirname "$0")/relay_ports.sh"
. "$(dirname "$0")/script_helpers.sh"
python=/usr/bin/python3  # Debian's, which has the gps module
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"


command -v gpspipe >/dev/null || fail "gpspipe missing (scripts/install-deps installs gpsd-clients)"
"$python" -c 'import gps' 2>/dev/null || fail "Python's gps module missing (python3-gps)"


# The receiver: the relay opens one end of a pty pair, the test writes the other.
socat pty,raw,echo=0,link="$work/gps" pty,raw,echo=0,link="$work/feed" 2>socat.err &
pids+=($!)
wait_for 5 test -e "$work/feed" || fail "no pseudo-terminal"

printf '[gpsd]\nipport=0\ndevice=%s/gps\njsonport=2948\n' "$work" >monitor.ini
"$fixrelay" --headless --config monitor.ini 2>relay.err &
relay_pid=$!
pids+=("$relay_pid")
json_reported() { [ -n "$(relay_json_port relay.err)" ]; }
wait_for 10 json_reported || fail "no JSON port"
json_port=$(relay_json_port relay.err)
wait_for 10 grep -q "receiver .*/gps open" relay.err || fail "receiver not open"

gpspipe -w 127.0.0.1:"$json_port" >json.out 2>gpspipe-w.err &
pids+=($!)
gpspipe -r 127.0.0.1:"$json_port" >nmea.out 2>gpspipe-r.err &
pids+=($!)
cat >client.py <<'EOF'
import sys
import gps
session = gps.gps(host="127.0.0.1", port=sys.argv[1], mode=gps.WATCH_ENABLE)
for report in session:
    if report["class"] == "TPV" and report.get("time") == sys.argv[2]:
        print("%d %.6f %.6f %.3f" % (report.mode, report.lat, report.lon, report.speed))
        break
EOF
timeout 30 "$python" client.py "$json_port" 2011-02-21T10:21:31.000Z >python.out 2>python.err &
python_pid=$!
three_connected() { [ "$(grep -c 'JSON client .* connected' relay.err)" -ge 3 ]; }
wait_for 10 three_connected || fail "clients not connected"
sleep 0.5  # their WATCH requests on the way

# The capture as the receiver sent it: CR LF after each sentence, a cycle at a time.
grep -av '^#' "$capture" | sed 's/\r$//' >sentences.txt
exec 3>"$work/feed"
while IFS= read -r sentence; do
  printf '%s\r\n' "$sentence" >&3
  case $sentence in \$GPRMC*) sleep 0.1 ;; esac
done <sentences.txt
exec 3>&-

wait "$python_pid" || fail "the Python client read no position"
# The capture's last fix: 5129.0620 N, 00632.2904 E, 0.22 knots, GSA 2D.
[ "$(cat python.out)" = "2 51.484367 6.538173 0.113" ] || fail "Python client: $(cat python.out)"
wait_for 5 grep -q '"time":"2011-02-21T10:21:31.000Z"' json.out || fail "gpspipe -w: no last fix"
grep -q '^{"class":"VERSION","release":"0.72",' json.out || fail "gpspipe -w: no VERSION"
[ "$(grep -c '"class":"TPV"' json.out)" -eq 5 ] || fail "gpspipe -w: not one TPV a second"
grep '"time":"2011-02-21T10:21:31.000Z"' json.out |
  grep -q '"mode":2,"time":"2011-02-21T10:21:31.000Z","ept":0.005,"lat":51.484366667,"lon":6.538173333,' ||
  fail "gpspipe -w: the last fix"
grep -q '^{"class":"SKY",.*"uSat":4,' json.out || fail "gpspipe -w: no SKY"

# Every sentence, byte for byte with its CR LF.
sed 's/$/\r/' sentences.txt >expected-nmea.out
wait_for 5 cmp -s <(grep -a '^\$' nmea.out) expected-nmea.out ||
  { diff <(grep -a '^\$' nmea.out | cat -A) <(cat -A expected-nmea.out) | head; fail "gpspipe -r: sentences differ"; }
echo "ok"
