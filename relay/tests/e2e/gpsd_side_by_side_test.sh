#!/usr/bin/env bash
# The gpsd daemon and fixrelay --headless fed the same bytes through two
# pseudo-terminals, and `gpspipe -w` on each: for every second both report,
# the TPV members lat, lon, alt, altMSL, speed, track, mode and status agree
# (speed and track where the receiver gave them: the daemon estimates them
# for a second without RMC, the relay does not),
# and so do the last SKY's satellites (PRN, gnssid, svid, used). Once with a
# real receiver's capture (GPS) and once with a differential fix of GPS and
# GLONASS with an SBAS satellite, each replayed twice (the seconds of the
# second pass are those of the first, with the same values).
# The daemon is started by the test on its own port, never the system's. All
# runs in a private network namespace (unshare -n; as a user with -r), so
# the fixed ports are free and nothing races for them.
#   gpsd_side_by_side_test.sh FIXRELAY CAPTURE...
set -u
. "$(dirname "$0")/script_helpers.sh"
if [ "${1:-}" != --inside ]; then
  as_user=()
  [ "$(id -u)" -eq 0 ] || as_user=(-r)
  exec unshare "${as_user[@]}" -n -- bash "$0" --inside "$@"
fi
shift
fixrelay=$1
shift
python=/usr/bin/python3
work=$(mktemp -d)
# gpsd opens the device after dropping root: the folder and the pty must be
# open to others.
chmod 755 "$work"
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
cd "$work"

ip link set lo up || fail "no loopback in the private network namespace"
command -v gpsd >/dev/null || fail "gpsd missing (scripts/install-deps installs it)"

cat >compare.py <<'EOF'
# compare.py GPSD_OUT RELAY_OUT: the seconds both report, member by member.
import json, sys

def reports(path):
    tpv, sky = {}, None
    for line in open(path, encoding="latin-1"):
        try:
            report = json.loads(line)
        except ValueError:
            continue
        if report.get("class") == "TPV" and "time" in report:
            # The time of day: the daemon dates old captures by its own rules.
            tpv[report["time"][11:23]] = report
        elif report.get("class") == "SKY" and report.get("satellites"):
            sky = report
    return tpv, sky

def members(tpv, estimated=()):
    rounding = {"lat": 6, "lon": 6, "alt": 2, "altMSL": 2, "speed": 2, "track": 2}
    out = {name: round(tpv[name], places) for name, places in rounding.items()
           if name in tpv and name not in estimated}
    out.update({name: tpv[name] for name in ("mode", "status") if name in tpv})
    return out

# A second without RMC (the capture's last) has no speed and track from the
# receiver; the daemon estimates them from the positions, the relay sends
# only what the receiver said.
def estimated(relay):
    return tuple(name for name in ("speed", "track") if name not in relay)

def satellites(sky):
    return [(s["PRN"], s.get("gnssid"), s.get("svid"), s["used"]) for s in sky["satellites"]]

gpsd_tpv, gpsd_sky = reports(sys.argv[1])
relay_tpv, relay_sky = reports(sys.argv[2])
common = sorted(set(gpsd_tpv) & set(relay_tpv))
if len(common) < 3:
    sys.exit("only %d seconds reported by both" % len(common))
bad = 0
for second in common:
    skip = estimated(relay_tpv[second])
    if members(gpsd_tpv[second], skip) != members(relay_tpv[second]):
        print("%s gpsd %s\n%s relay %s" % (second, members(gpsd_tpv[second], skip), second,
                                          members(relay_tpv[second])))
        bad += 1
if gpsd_sky is None or relay_sky is None:
    sys.exit("no SKY from %s" % ("gpsd" if gpsd_sky is None else "the relay"))
if satellites(gpsd_sky) != satellites(relay_sky):
    print("SKY gpsd %s\nSKY relay %s" % (satellites(gpsd_sky), satellites(relay_sky)))
    bad += 1
print("%d seconds compared" % len(common))
sys.exit(1 if bad else 0)
EOF

run=0
for capture in "$@"; do
  run=$((run + 1))
  name=$(basename "$capture" .log)
  socat pty,raw,echo=0,link="$work/gpsd$run",mode=666 pty,raw,echo=0,link="$work/gpsd-feed$run" 2>socat.err &
  pids+=($!)
  socat pty,raw,echo=0,link="$work/relay$run" pty,raw,echo=0,link="$work/relay-feed$run" 2>>socat.err &
  pids+=($!)
  wait_for 5 test -e "$work/gpsd-feed$run" -a -e "$work/relay-feed$run" || fail "no pseudo-terminals"
  chmod 666 "$(readlink -f "$work/gpsd$run")"
  gpsd -N -n -S $((2950 + run)) "$work/gpsd$run" 2>"gpsd-$name.err" &
  pids+=($!)
  printf '[gpsd]\nipport=0\ndevice=%s/relay%s\njsonport=%s\n' "$work" "$run" $((2960 + run)) >monitor.ini
  "$fixrelay" --headless --config monitor.ini 2>"relay-$name.err" &
  pids+=($!)
  wait_for 10 grep -q "listening for JSON clients on 127.0.0.1 port $((2960 + run))" "relay-$name.err" ||
    fail "no JSON port"
  wait_for 10 "$python" -c "import socket; socket.create_connection(('127.0.0.1', $((2950 + run))))" 2>/dev/null ||
    fail "gpsd does not listen"
  gpspipe -w 127.0.0.1:$((2950 + run)) >"gpsd-$name.out" 2>/dev/null &
  pids+=($!)
  gpspipe -w 127.0.0.1:$((2960 + run)) >"relay-$name.out" 2>/dev/null &
  pids+=($!)
  sleep 1  # both watching
  # Twice: the daemon spends the first seconds finding out what it reads.
  exec 3>"$work/gpsd-feed$run" 4>"$work/relay-feed$run"
  for _ in 1 2; do
    grep -av '^#' "$capture" | sed 's/\r$//' | while IFS= read -r sentence; do
      printf '%s\r\n' "$sentence" >&3
      printf '%s\r\n' "$sentence" >&4
      case $sentence in \$G?RMC*) sleep 0.3 ;; esac
    done
  done
  exec 3>&- 4>&-
  sleep 1.5
  "$python" compare.py "gpsd-$name.out" "relay-$name.out" >"compare-$name.out" 2>&1 ||
    fail "$name: gpsd and the relay differ: $(cat "compare-$name.out")"
done
echo "ok"
