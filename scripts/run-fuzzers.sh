#!/usr/bin/env bash
# Runs each fuzz target for a bounded time over its committed corpus
# (fuzz/<name>/corpus). New inputs go to a scratch folder, never the corpus.
set -euo pipefail
build_dir=$1
seconds=$2
status=0
for dir in fuzz/*/; do
  name=$(basename "$dir")
  exe=$(find "$build_dir" -type f -name "fuzz_${name}" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "fuzz target fuzz_${name} was not built" >&2
    status=1
    continue
  fi
  scratch=$(mktemp -d)
  echo "fuzzing ${name} for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$build_dir/fuzz_${name}-" "$scratch" "$dir/corpus" >"$build_dir/fuzz_${name}.log" 2>&1; then
    echo "fuzz target ${name} failed; see $build_dir/fuzz_${name}.log" >&2
    tail -n 40 "$build_dir/fuzz_${name}.log" >&2
    status=1
  fi
  rm -rf "$scratch"
done
exit $status
