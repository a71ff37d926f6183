#!/usr/bin/env bash
# SIGTERM and SIGINT during a long run: the process ends at once with status 0,
# the summary line and a valid solution of the best tree found so far.
set -euo pipefail
ranvik=$1 check=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A 20,000-vertex graph: a random tree with a few short chords.
python3 - "$tmp/g.gr" <<'PY'
import random, sys
random.seed(3)
n = 20000
edges = [(random.randint(1, v - 1), v) for v in range(2, n + 1)]
for _ in range(300):
    a = random.randint(2, n)
    edges.append((a, random.randint(max(1, a - 30), a - 1)))
with open(sys.argv[1], "w") as f:
    f.write("c random tree with chords\np tdp %d %d\n" % (n, len(edges)))
    f.writelines("%d %d\n" % e for e in edges)
PY

# Each case: signal, method, delay before the signal. A signal before the first tree
# (0.05 s) still gives a valid tree: a depth-first-search forest of the graph.
for sig in TERM INT; do
  for method in "" "-greedy" "-hybrid"; do
   for delay in 1.5 0.05; do
    "$ranvik" -file "$tmp/g.gr" -time 300 $method -save_solution "$tmp/s.sol" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    sleep "$delay"
    start=$EPOCHREALTIME
    kill -s "$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    elapsed=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    if [ "$status" -ne 0 ]; then echo "SIG$sig $method: exit status $status"; cat "$tmp/err"; exit 1; fi
    if awk -v e="$elapsed" 'BEGIN { exit !(e > 1.0) }'; then echo "SIG$sig $method: took ${elapsed}s to stop"; exit 1; fi
    grep -q '^g.gr 20000 ' "$tmp/out" || { echo "SIG$sig $method: no summary line"; cat "$tmp/out"; exit 1; }
    h=$(sed -n 's/.* h=\([0-9]*\) .*/\1/p' "$tmp/out")
    verdict=$("$check" "$tmp/g.gr" "$tmp/s.sol" || true)
    [ "$verdict" = "valid height $h" ] || { echo "SIG$sig $method after ${delay}s: checker says: $verdict (h=$h)"; exit 1; }
    echo "SIG$sig $method after ${delay}s: stopped in ${elapsed}s, h=$h, $verdict"
   done
  done
done
echo "1 passed, 0 failed"
