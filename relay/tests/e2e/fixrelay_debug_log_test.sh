#!/usr/bin/env bash
# The headless relay's debug log: how many rotated files it keeps
# (debuglogfiles in monitor.ini), and which folder it goes to without
# --log-dir, as --help says it. The cases of a folder that belongs to
# another user need root (to give a folder away and to run as another
# user), which CI is; elsewhere only the programmer's own build is tried.
#   fixrelay_debug_log_test.sh FIXRELAY
set -u
. "$(dirname "$0")/script_helpers.sh"
fixrelay=$1
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"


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
# Where the log goes, as --help says.
log_folder() {  # fixrelay [setpriv args...]
  local program=$1; shift
  env XDG_STATE_HOME="$work/state" "$@" "$program" --help --config "$work/bounded.ini" |
    sed -n 's/^  Debug log: \(.*\) (only with -d)$/\1/p'
}
own=$(cd "$(dirname "$fixrelay")" && pwd -P)
[ "$(log_folder "$fixrelay")" = "$own" ] || fail "own build: $(log_folder "$fixrelay")"
"$fixrelay" --help | grep -q "beside the program when that folder is the user's own" ||
  fail "--help does not say where the log goes"

if [ "$(id -u)" -eq 0 ]; then
  # A copy in a folder root does not own, one in a system-like folder of
  # root's, and the same run as an unprivileged user.
  chmod 755 "$work"
  mkdir -p given_away roots && cp "$fixrelay" given_away/ && cp "$fixrelay" roots/
  chown -R 65534:65534 given_away
  [ "$(log_folder given_away/fixrelay)" = /var/log/karvex ] ||
    fail "root, another's folder: $(log_folder given_away/fixrelay)"
  [ "$(log_folder roots/fixrelay)" = "$work/roots" ] || fail "root, own folder: $(log_folder roots/fixrelay)"
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  [ "$(log_folder roots/fixrelay "${as_nobody[@]}")" = "$work/state/karvex" ] ||
    fail "user, root's folder: $(log_folder roots/fixrelay "${as_nobody[@]}")"
  [ "$(log_folder given_away/fixrelay "${as_nobody[@]}")" = "$work/given_away" ] ||
    fail "user, own folder: $(log_folder given_away/fixrelay "${as_nobody[@]}")"
fi
echo PASS
