#!/usr/bin/env bash
# Notes when a stage of a run starts, so a long run says where its time went.
#   stage-time.sh NAME      the stage NAME starts now
#   stage-time.sh --report  each noted stage with its minutes and seconds
# The notes go to $QIRO_STAGE_LOG; without it, nothing is noted.
set -euo pipefail
log=${QIRO_STAGE_LOG:-}
[ -n "$log" ] || exit 0
if [ "${1:-}" != "--report" ]; then
  echo "$(date +%s) $1" >>"$log"
  exit 0
fi
[ -f "$log" ] || exit 0
now=$(date +%s)
echo "time by stage:"
awk -v now="$now" '
  { at[NR] = $1; name[NR] = $2 }
  END {
    for (i = 1; i <= NR; i++) {
      d = (i < NR ? at[i + 1] : now) - at[i]
      printf "  %-16s %3dm%02ds\n", name[i], d / 60, d % 60
    }
    d = now - at[1]
    printf "  %-16s %3dm%02ds\n", "total", d / 60, d % 60
  }' "$log"
