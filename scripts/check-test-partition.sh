#!/usr/bin/env bash
# Checks that the ctest entries sharing one GoogleTest program run, between
# them, every case of the program and none twice: each entry runs the suites
# its own source file defines (a --gtest_filter), so a suite named in two
# files, or one the filter misses, would run twice or never.
#   check-test-partition.sh <program> <entries file: "<entry> <filter>" a line>
set -euo pipefail
program=$1
entries=$2
# A listing is no run: it writes no report.
unset GTEST_OUTPUT GTEST_FILTER

# The full names of the cases a listing names, one a line: a suite line ends
# with its dot (a comment may follow it), each case line under it is
# indented.
cases() {
  "$program" --gtest_list_tests "$@" | awk '
    /^[^ ]/ { suite = $1; next }
    /^  /   { print suite $1 }'
}

failed=0
all=$(cases | sort)
if [ -z "$all" ]; then
  echo "$program lists no case" >&2
  exit 1
fi
covered=""
while read -r entry filter; do
  [ -n "$entry" ] || continue
  mine=$(cases "--gtest_filter=$filter" | sort)
  if [ -z "$mine" ]; then
    echo "$entry runs no case (filter $filter)" >&2
    failed=1
  fi
  covered+="$mine"$'\n'
done <"$entries"

twice=$(printf '%s' "$covered" | sed '/^$/d' | sort | uniq -d)
never=$(comm -23 <(printf '%s\n' "$all") <(printf '%s' "$covered" | sed '/^$/d' | sort -u))
if [ -n "$twice" ]; then
  echo "cases that more than one entry runs:" >&2
  printf '  %s\n' $twice >&2
  failed=1
fi
if [ -n "$never" ]; then
  echo "cases that no entry runs:" >&2
  printf '  %s\n' $never >&2
  failed=1
fi
[ $failed = 0 ] && echo "$(printf '%s\n' "$all" | wc -l) cases of $(basename "$program"), each run by exactly one of $(grep -c . "$entries") entries"
exit $failed
