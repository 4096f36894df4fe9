#!/usr/bin/env bash
# fixrelay --headless behind a receiver that sends hostile sentences
# (terminal escape sequences, a NUL, a line feed inside, a bad hemisphere, a
# 200-digit number, minutes of 60), in record and in raw mode: no client
# line and no debug log line carries a control byte, every raw line starts
# with "$", and no record line shows what a damaged sentence said.
#   fixrelay_hostile_receiver_test.sh FIXRELAY
set -u
. "$(dirname "$0")/script_helpers.sh"
fixrelay=$1
python=/usr/bin/python3
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"



# The receiver's bytes: a good fix at 100000, the hostile sentences (each
# with its correct checksum, so only its bytes or fields give it away),
# then a good fix at 100009.
cat >feed.py <<'PY'
import functools, sys, time
def sentence(body):
    return b"$%s*%02X\r\n" % (body, functools.reduce(lambda a, b: a ^ b, body, 0))
gga = lambda time, lat, ns, rest=b"": sentence(
    b"GPGGA,%s,%s,%s,01131.000,E,1,08,0.9,545.4,M,46.9,M,,%s" % (time, lat, ns, rest))
hostile = [
    gga(b"\x1b]0;PWNED\x07\x1b[2J100001", b"4807.038", b"N"),
    gga(b"100002", b"48\x0007.038", b"N"),
    gga(b"100003", b"4807.038", b"N\n$GPTXT"),
    gga(b"100004", b"4807.038", b"120002"),
    gga(b"100005", b"9" * 200, b"N"),
    gga(b"100006", b"4860.000", b"N"),
    sentence(b"GPRMC,100007,A,4807.038,N,01131.000,E,\xe9,0,230394,,"),
]
with open(sys.argv[1], "wb", buffering=0) as feed:
    feed.write(gga(b"100000", b"4807.038", b"N"))
    time.sleep(0.3)
    for s in hostile:
        feed.write(s)
        time.sleep(0.05)
    time.sleep(0.3)
    feed.write(gga(b"100009", b"4807.038", b"N"))
PY

run_mode() {  # name rawmode expected-last-line-pattern
  local name=$1
  rm -f gps feed
  socat pty,raw,echo=0,link="$work/gps" pty,raw,echo=0,link="$work/feed" 2>"$name-socat.err" &
  local socat_pid=$!
  pids+=("$socat_pid")
  wait_for 5 test -e feed || fail "$name: no pseudo-terminal"
  printf '[gpsd]\nipport=0\njsonport=0\ndevice=%s/gps\nrawmode=%s\n' "$work" "$2" >"$name.ini"
  "$fixrelay" --headless --config "$name.ini" -d --log-dir "$work/$name-logs" 2>"$name.err" &
  local relay_pid=$!
  pids+=("$relay_pid")
  wait_for 10 grep -q "receiver .*/gps open" "$name.err" || fail "$name: receiver not open"
  local port
  port=$(sed -n 's/.*listening on TCP port \([0-9]*\).*/\1/p' "$name.err")
  [ -n "$port" ] || fail "$name: no port"
  socat -u TCP:127.0.0.1:"$port" - >"$name.out" &
  pids+=($!)
  wait_for 5 grep -q '^.*101' "$name.out" || fail "$name: no greeting"
  "$python" feed.py feed || fail "$name: feeding the receiver"
  wait_for 5 grep -q "$3" "$name.out" || fail "$name: the last good fix never came"
  kill -TERM "$relay_pid"; wait "$relay_pid" || fail "$name: exit status $?"
  kill "$socat_pid"; wait "$socat_pid" 2>/dev/null
  # Only CR LF ends lines; nothing else below 0x20, no DEL, no byte above 0x7E.
  LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f\x80-\xff]' "$name.out" "$name-logs/debug.log" &&
    fail "$name: a control byte went on"
  tr -d '\r\n[:print:]' <"$name.out" | wc -c | grep -qx 0 || fail "$name: a NUL went on"
  tr -d '\r\n[:print:]' <"$name-logs/debug.log" | wc -c | grep -qx 0 || fail "$name: a NUL in the log"
  grep -q PWNED "$name.out" && fail "$name: the escape sentence went on"
  return 0
}

run_mode record no '^200 100009 E11.51667 N48.11730 -1 8'
# Every record line shows one of the good fixes, or none yet.
grep -v -e '^10[12] ' -e '^199 ' -e '^501 000000   -1 0' \
  -e '^200 10000[09] E11.51667 N48.11730 -1 8' record.out | grep -q . &&
  fail "record: a line shows what a damaged sentence said"

run_mode raw yes '^\$GPGGA,100009,'
grep -v '^\$' raw.out | grep -q . && fail "raw: a line that does not start with \$"
# Forwarded unchanged: the printable ones (a client decodes them); dropped:
# those with an escape, a NUL, a line feed or a byte above 0x7E.
[ "$(grep -c '^\$GPGGA,10000[0-9],' raw.out)" -eq 5 ] || fail "raw: not the five printable sentences"
grep -q '^\$GPGGA,100004,4807.038,120002,' raw.out || fail "raw: the printable bad hemisphere not forwarded"
echo PASS
