#!/usr/bin/env bash
# Every option that a program's --help lists stands in its manual page, and
# every option the page names is one the program lists: neither can change
# alone. For daviderez the options of all its commands count.
#
#   man_pages_test.sh MAN_DIR PROGRAM...
set -u
man_dir=$1
shift

# "--name" and "-x" at the start of an indented help line, and "--name"
# after "-x, ".
help_options() {
  grep -oE '^ +--?[a-z][a-z0-9-]*(, --[a-z][a-z0-9-]*)?' | tr -d ' ' | tr ',' '\n' | sort -u
}

# "\-\-name" anywhere, and "\fB\-x\fR", roff's spelling of an option.
page_options() {
  {
    grep -oE '\\-\\-[a-z][a-z0-9]*(\\-[a-z0-9]+)*' "$1"
    grep -oE '\\fB\\-[a-z]\\fR' "$1" | sed 's/^\\fB//; s/\\fR$//'
  } | sed 's/\\-/-/g' | sort -u
}

failed=0
for program in "$@"; do
  name=$(basename "$program")
  page=$man_dir/$name.1
  help=$("$program" --help 2>&1)
  if [ "$name" = daviderez ]; then
    for command in $(printf '%s\n' "$help" | sed -n '/^commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p'); do
      help+=$'\n'$("$program" "$command" --help 2>&1)
    done
  fi
  listed=$(printf '%s\n' "$help" | help_options)
  documented=$(page_options "$page")
  if [ -z "$listed" ]; then
    echo "FAIL $name: --help lists no option"
    failed=1
    continue
  fi
  for option in $(comm -23 <(echo "$listed") <(echo "$documented")); do
    echo "FAIL $name: --help lists $option, its manual page does not"
    failed=1
  done
  for option in $(comm -13 <(echo "$listed") <(echo "$documented")); do
    echo "FAIL $name: the manual page names $option, --help does not list it"
    failed=1
  done
  echo "$name: $(echo "$listed" | wc -l) options in --help and in $page"
done
exit $failed
