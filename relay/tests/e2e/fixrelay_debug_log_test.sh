#!/usr/bin/env bash
# The headless relay's debug log: how many rotated files it keeps
# (debuglogfiles in monitor.ini).
#   fixrelay_debug_log_test.sh FIXRELAY
set -u
fixrelay=$1
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; for f in "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat -A "$f"; }; done; exit 1; }

# Runs a headless simulating relay with -d until it listens and the test
# command $3... holds, then ends it with SIGTERM.
run_until() {  # ini logdir test...
  local ini=$1 dir=$2; shift 2
  "$fixrelay" --headless --config "$ini" -d -s --log-dir "$dir" 2>"$work/run.err" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do
    grep -q 'listening on TCP port' "$work/run.err" && "$@" && break
    sleep 0.05
  done
  kill -TERM "$pid"; wait "$pid" || fail "exit status $? after SIGTERM"
  "$@" || fail "$dir: never $*"
}

# A log one entry short of its rotation beside six rotations: with
# debuglogfiles=3 the first entry rotates it, and exactly three are left,
# the one just rotated the highest.
fill_logs() {  # folder
  mkdir -p "$1"
  head -c 1048570 /dev/zero | tr '\0' 'a' >"$1/debug.log"
  for n in 00 01 02 03 04 05; do echo "rotation $n" >"$1/debug$n.log"; done
}
fill_logs bounded
printf '[gpsd]\r\nipport=0\r\njsonport=0\r\ndevice=%s/none\r\ndebuglogfiles=3\r\n' "$work" >bounded.ini
run_until bounded.ini bounded test ! -e bounded/debug05.log
[ "$(cd bounded && ls debug??.log | tr '\n' ' ')" = "debug00.log debug01.log debug02.log " ] &&
  [ "$(ls bounded | wc -l)" -le 4 ] ||
  fail "bounded: files $(ls bounded | tr '\n' ' ')"
[ "$(cat bounded/debug00.log)" = "rotation 04" ] && [ "$(cat bounded/debug01.log)" = "rotation 05" ] ||
  fail "bounded: the oldest were not the ones removed"
grep -q '|Application         |StartUp   |Ready' bounded/debug02.log && head -c 5 bounded/debug02.log | grep -q aaaaa ||
  fail "bounded: the log just rotated is not debug02.log"

# debuglogfiles=0 keeps every rotation: the next free number.
fill_logs unbounded
sed 's/debuglogfiles=3/debuglogfiles=0/' bounded.ini >unbounded.ini
run_until unbounded.ini unbounded test -e unbounded/debug06.log
[ "$(ls unbounded | wc -l)" -ge 7 ] && [ "$(cat unbounded/debug00.log)" = "rotation 00" ] ||
  fail "unbounded: rotations lost: $(ls unbounded | tr '\n' ' ')"
echo PASS
