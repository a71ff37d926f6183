#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz and runs each for SECONDS (default 60)
# on a copy of the seed corpus; extra arguments go to every libFuzzer run
# (for instance -workers=4 -jobs=4). A crash leaves its input in
# build-fuzz/findings/<target>/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1

cmake -S . -B build-fuzz -DRANVIK_FUZZ=ON -DRANVIK_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "${FUZZ_BUILD_JOBS:-4}" --target fuzz_lire fuzz_check fuzz_search

status=0
for target in fuzz_lire fuzz_check fuzz_search; do
  case $target in
    fuzz_check) seeds=fuzz/corpus/solutions ;;
    *) seeds=fuzz/corpus/graphs ;;
  esac
  work=build-fuzz/corpus/$target findings=build-fuzz/findings/$target
  mkdir -p "$work" "$findings"
  echo "== $target for ${seconds}s"
  if ! ./build-fuzz/fuzz/$target "$work" "$seeds" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" "$@" 2>build-fuzz/$target.log; then
    status=1
  fi
  tail -n 14 build-fuzz/$target.log | grep -E '^(stat::|Done|==|SUMMARY)|crash|leak|timeout' || true
  ls "$findings" | sed 's/^/  finding: /'
done
exit $status
