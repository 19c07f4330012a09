#!/usr/bin/env bash
# Names every Vitest case that skipped, with its note, from the list the
# runs of make test wrote (tests/support/skipped-reporter.ts, through
# QIRO_VITEST_SKIPS): Vitest counts a skipped case as no failure, so without
# this list a case that never runs here looks like one that holds.
set -euo pipefail
list=$1
if [ ! -f "$list" ]; then
  echo "no Vitest skip list at $list: the skipped cases are unknown" >&2
  exit 1
fi
if [ ! -s "$list" ]; then
  echo "Vitest: no case skipped"
else
  echo "Vitest cases that skipped ($(wc -l <"$list")):"
  cat "$list"
fi
