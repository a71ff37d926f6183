#!/bin/bash
# The 91 heur graphs at 10 s: ranvik-batch --jobs 14 on this machine, then against a local Dask
# cluster of 2 workers x 7 processes (one thread each); every solution checked with ranvik-check.
set -u
BUILD=/work/main/build-h; SET=/work/shared/instances/heur; OUT=${1:-/tmp/hbench/out}
export PYTHONPATH=$BUILD/python
mkdir -p $OUT
s=$(date +%s.%N); /usr/bin/python3 -m ranvik.batch $SET --out $OUT/local --time-limit 10 --jobs 14 2> $OUT/local.log
echo "local wall $(echo "$(date +%s.%N) - $s" | bc)" > $OUT/walls.txt
dask scheduler --host 127.0.0.1 --port 8799 --no-dashboard > $OUT/scheduler.log 2>&1 & S=$!
sleep 3
dask worker tcp://127.0.0.1:8799 --nworkers 7 --nthreads 1 --no-dashboard > $OUT/worker1.log 2>&1 & W1=$!
dask worker tcp://127.0.0.1:8799 --nworkers 7 --nthreads 1 --no-dashboard > $OUT/worker2.log 2>&1 & W2=$!
sleep 8
s=$(date +%s.%N); /usr/bin/python3 -m ranvik.batch $SET --out $OUT/dask --time-limit 10 --scheduler tcp://127.0.0.1:8799 2> $OUT/dask.log
echo "dask wall $(echo "$(date +%s.%N) - $s" | bc)" >> $OUT/walls.txt
kill $W1 $W2; sleep 5; kill $S
for run in local dask; do
  for sol in $OUT/$run/solutions/*.sol; do
    g=$(basename $sol .sol); echo "$g $($BUILD/ranvik-check $SET/$g.gr $sol)"
  done > $OUT/$run-check.txt
done
echo finished >> $OUT/walls.txt
