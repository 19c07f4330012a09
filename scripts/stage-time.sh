#!/usr/bin/env bash
# Notes when a stage of a run starts, so a long run says where its time went.
#   stage-time.sh NAME      the stage NAME starts now
#   stage-time.sh --report  each noted stage with its wall time and CPU time
# The notes go to $QIRO_STAGE_LOG; without it, nothing is noted. The CPU time
# (user + system) is that of every process under $QIRO_STAGE_ROOT (the run's
# own shell, .ci/run sets both): the running ones, and through their
# children's totals those that ended, so a stage's figure holds however many
# cores it spread over, and however loaded the machine was.
set -euo pipefail
log=${QIRO_STAGE_LOG:-}
[ -n "$log" ] || exit 0
root=${QIRO_STAGE_ROOT:-$PPID}

# cpu_ticks: the clock ticks spent so far by $root and all its descendants.
cpu_ticks() {
  for stat in /proc/[0-9]*/stat; do
    # the command name may hold spaces: the fields count from its ")"
    { read -r line <"$stat"; } 2>/dev/null || continue
    echo "${line%% *} ${line##*) }"
  done | awk -v root="$root" '
    # after ")": state ppid pgrp session tty tpgid flags minflt cminflt majflt
    # cmajflt utime stime cutime cstime
    { parent[$1] = $3; ticks[$1] = $13 + $14 + $15 + $16 }
    END {
      for (pid in parent) {
        for (p = pid; p != "" && p != 0 && p != root; p = parent[p]) {}
        if (p == root) total += ticks[pid]
      }
      printf "%d\n", total
    }'
}

if [ "${1:-}" != "--report" ]; then
  echo "$(date +%s) $(cpu_ticks) $1" >>"$log"
  exit 0
fi
[ -f "$log" ] || exit 0
now=$(date +%s)
# The report runs after the run's make has ended: the root's children's totals hold it all.
end_ticks=$(cpu_ticks)
echo "time by stage (wall, CPU = user + system):"
awk -v now="$now" -v end="$end_ticks" -v hz="$(getconf CLK_TCK)" '
  function clock(s) { return sprintf("%3dm%02ds", s / 60, s % 60) }
  { at[NR] = $1; cpu[NR] = $2; name[NR] = $3 }
  END {
    for (i = 1; i <= NR; i++) {
      d = (i < NR ? at[i + 1] : now) - at[i]
      c = ((i < NR ? cpu[i + 1] : end) - cpu[i]) / hz
      printf "  %-24s wall %s  CPU %s\n", name[i], clock(d), clock(c)
    }
    printf "  %-24s wall %s  CPU %s (%.1f CPU-minutes)\n", "total", clock(now - at[1]), clock((end - cpu[1]) / hz), (end - cpu[1]) / hz / 60
  }' "$log"
