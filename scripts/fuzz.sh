#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz and runs each for its share
# of the given time. Fails on any finding; prints the executions done.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60, shared among the targets)
#   FUZZ_JOBS=N   run N fuzzing processes per target at once (default 1)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total=${1:-60}
jobs=${FUZZ_JOBS:-1}
build=$root/build-fuzz

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMIRELO_FUZZ=ON -DMIRELO_BENCH=OFF >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target fuzz_all -j "$(nproc)"

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets built" >&2; exit 1; }
per=$(( total / ${#targets[@]} ))
[ $per -ge 1 ] || per=1

# ASan keeps freed blocks in a quarantine of 256 MB by default, which -rss_limit_mb would count
# as the target's own; a smaller one still catches use after free within many inputs.
# Added to whatever the caller set (test.sh sets its own options for the test suite).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
# Font and display libraries keep allocations for the life of the process (the dialog target).
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$root/scripts/lsan.supp"

executed=0
failed=0
for exe in "${targets[@]}"; do
  name=$(basename "$exe"); name=${name#fuzz_}
  seeds=$root/fuzz/corpus/$name
  work=$root/fuzz-corpus/$name          # grows while fuzzing; not kept in git
  logs=$build/logs/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$work" "$logs" "$artifacts"
  rm -f "$logs"/*.log "$artifacts"/*   # findings of an earlier run are not this run's
  echo "== fuzz_$name for ${per}s, $jobs process(es)"
  # Inputs up to three buffers long, so that long texts take the reads that bypass the buffer.
  flags=(-max_total_time="$per" -max_len=12288 -rss_limit_mb=256 -malloc_limit_mb=256 -detect_leaks=1
         -print_final_stats=1 -artifact_prefix="$artifacts/")
  status=0
  if [ "$jobs" -gt 1 ]; then
    # Each job writes fuzz-<n>.log in the working directory and shares the corpus.
    (cd "$logs" && "$exe" "${flags[@]}" -jobs="$jobs" -workers="$jobs" "$work" "$seeds" >"$logs/main.log" 2>&1) || status=$?
  else
    "$exe" "${flags[@]}" "$work" "$seeds" >"$logs/fuzz-0.log" 2>&1 || status=$?
  fi
  runs=$(cat "$logs"/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s+=$1} END {print s+0}')
  executed=$((executed + runs))
  echo "   fuzz_$name: $runs executions"
  findings=$(find "$artifacts" -type f | wc -l)
  if [ $status -ne 0 ] || [ "$findings" -gt 0 ] || grep -qs -e '^==[0-9]*==ERROR' -e 'runtime error:' "$logs"/*.log; then
    echo "   fuzz_$name FOUND A PROBLEM (exit $status, $findings artifact(s) in $artifacts); logs in $logs" >&2
    grep -hs -A20 -e '^==[0-9]*==ERROR' -e 'runtime error:' -e 'check failed' "$logs"/*.log | head -60 >&2 || true
    failed=1
  fi
done
echo "== fuzzing: $executed executions in total"
exit $failed
