#!/usr/bin/env bash
# SIGTERM and SIGINT during a long run: the process ends at once with status 0,
# the summary line and a valid solution of the best tree found so far.
set -euo pipefail
ranvik=$1 check=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A 20,000-vertex graph: a 100 x 200 grid with a few random chords.
python3 - "$tmp/g.gr" <<'PY'
import random, sys
random.seed(5)
R, C = 100, 200
edges = []
for r in range(R):
    for c in range(C):
        v = r * C + c + 1
        if c + 1 < C: edges.append((v, v + 1))
        if r + 1 < R: edges.append((v, v + C))
for _ in range(500):
    edges.append((random.randint(1, R * C), random.randint(1, R * C)))
with open(sys.argv[1], "w") as f:
    f.write("c grid with chords\np tdp %d %d\n" % (R * C, len(edges)))
    f.writelines("%d %d\n" % e for e in edges)
PY

for sig in TERM INT; do
  for method in "" "-greedy"; do
    "$ranvik" -file "$tmp/g.gr" -time 300 $method -save_solution "$tmp/s.sol" >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    sleep 1.5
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
    if [ "$h" -le 20000 ]; then
      [ "$verdict" = "valid height $h" ] || { echo "SIG$sig $method: checker says: $verdict (h=$h)"; exit 1; }
    fi
    echo "SIG$sig $method: stopped in ${elapsed}s, h=$h, $verdict"
  done
done
echo "1 passed, 0 failed"
