# Sourced by the end-to-end scripts, which keep their files in $work.
#   fail MESSAGE...             prints "FAIL: MESSAGE", then every *.err and
#                               *.out file of $work with its control bytes
#                               shown (cat -A, 20,000 bytes at most each),
#                               and exits 1
#   wait_for SECONDS COMMAND... runs COMMAND every 50 ms until it succeeds;
#                               returns 1 when it never did within SECONDS
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.err "$work"/*.out; do
    [ -f "$f" ] && { echo "--- $f"; head -c 20000 "$f" | cat -A; }
  done
  exit 1
}
wait_for() {
  local tries=$(($1 * 20)); shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.05; done
  return 1
}
