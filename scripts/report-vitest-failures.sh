#!/usr/bin/env bash
# Names the Vitest cases and files that failed, from the list the runs of
# make test wrote (tests/support/failed-reporter.ts, through
# QIRO_VITEST_FAILS). A failing run prints this last, so that the end of its
# log says which case failed and why, not only that one did.
set -euo pipefail
list=$1
limit=${2:-20}
if [ ! -s "$list" ]; then
  echo "Vitest failed before it could name a failing case (its own report is above)"
  exit 0
fi
total=$(wc -l <"$list")
echo "Vitest: what failed ($total):"
head -n "$limit" "$list"
if [ "$total" -gt "$limit" ]; then echo "  … and $((total - limit)) more (Vitest's report above)"; fi
