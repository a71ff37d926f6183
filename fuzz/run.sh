#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz and runs each for SECONDS (default 60)
# on a copy of the seed corpus; extra arguments go to every libFuzzer run
# (for instance -workers=4 -jobs=4). A crash leaves its input in
# build-fuzz/findings/<target>/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

cmake -S . -B build-fuzz -DRANVIK_FUZZ=ON -DRANVIK_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-4}" --target fuzz_lire fuzz_formats fuzz_check fuzz_search

status=0
for target in fuzz_lire fuzz_formats fuzz_check fuzz_search; do
  case $target in
    fuzz_check) seeds=fuzz/corpus/solutions ;;
    fuzz_formats) seeds=fuzz/corpus/formats ;;
    *) seeds=fuzz/corpus/graphs ;;
  esac
  work=$root/build-fuzz/corpus/$target findings=$root/build-fuzz/findings/$target logs=$root/build-fuzz/logs/$target
  mkdir -p "$work" "$findings" "$logs"
  rm -f "$logs"/fuzz-*.log
  echo "== $target for ${seconds}s"
  # With -jobs, libFuzzer writes one fuzz-<k>.log per job in the current folder.
  if ! (cd "$logs" && "$root/build-fuzz/fuzz/$target" "$work" "$root/$seeds" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" "$@" 2>"$logs/run.log"); then
    status=1
  fi
  cat "$logs/run.log" "$logs"/fuzz-*.log 2>/dev/null | grep -E '^(stat::number_of_executed_units|Done)|ERROR|SUMMARY' || true
  ls "$findings" | sed 's/^/  finding: /'
done
exit $status
