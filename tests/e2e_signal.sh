#!/usr/bin/env bash
# SIGTERM and SIGINT during a long run: the process ends at once with status 0,
# the summary line and a valid solution of the best tree found so far; during
# the reading of the graph or the writing of the tree: nothing is lost.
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

# Signals while the graph is read or the tree is written. The reads, the open of
# a FIFO and the writes go on after the signal; a signal before any tree ends
# the program as soon as the graph is read, with the depth-first-search forest.
mkfifo "$tmp/in" "$tmp/pipe"
# The exit status of ranvik (pid $1) and the summary line's height, checked against the tree in $2.
finish() {
  local name=$1 pid=$2 sol=$3 status=0 h verdict
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "$name: exit status $status"; cat "$tmp/err"; exit 1; }
  h=$(sed -n 's/.* h=\([0-9]*\) .*/\1/p' "$tmp/out")
  verdict=$("$check" "$tmp/g.gr" "$sol" || true)
  [ -n "$h" ] && [ "$verdict" = "valid height $h" ] || { echo "$name: checker says: $verdict (h=$h)"; cat "$tmp/err"; exit 1; }
  echo "$name: $verdict"
}
head -c 100000 "$tmp/g.gr" >"$tmp/g1"
tail -c +100001 "$tmp/g.gr" >"$tmp/g2"

# SIGTERM while the graph is still arriving on standard input (a pipe).
"$ranvik" -time 300 -save_solution "$tmp/s.sol" <"$tmp/in" >"$tmp/out" 2>"$tmp/err" &
pid=$!
{ cat "$tmp/g1"; sleep 1; cat "$tmp/g2"; } >"$tmp/in" &
sleep 0.5
kill -TERM "$pid"
wait $!
start=$EPOCHREALTIME
finish "SIGTERM while reading a pipe" "$pid" "$tmp/s.sol"
awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { exit !(b - a < 1.0) }' || { echo "not ended once the graph was read"; exit 1; }
grep -q '   runs=0/0   ' "$tmp/out" || { echo "SIGTERM while reading: a run was made"; exit 1; }

# SIGINT while -file waits for the writer of a FIFO.
"$ranvik" -file "$tmp/in" -time 300 -save_solution "$tmp/s.sol" >"$tmp/out" 2>"$tmp/err" &
pid=$!
sleep 0.3
kill -INT "$pid"
sleep 0.3
cat "$tmp/g.gr" >"$tmp/in"
finish "SIGINT while opening a FIFO" "$pid" "$tmp/s.sol"
grep -q '^in 20000 ' "$tmp/out" || { echo "SIGINT while opening a FIFO: no summary line"; exit 1; }

# Signals while the tree is being written to a reader that waits: the whole tree
# arrives (it is larger than a pipe's buffer, so the writes block).
{ sleep 3; cat >"$tmp/s.sol"; } <"$tmp/pipe" &
reader=$!
"$ranvik" -file "$tmp/g.gr" -time 300 -save_solution - >"$tmp/pipe" 2>"$tmp/out" &
pid=$!
sleep 1
for k in 1 2 3 4 5; do
  kill -TERM "$pid" 2>/dev/null || true
  sleep 0.3
done
finish "signals while writing to a slow reader" "$pid" "$tmp/s.sol"
wait "$reader"

# A reader that closes the pipe early ends the program by SIGPIPE (status 141,
# no message), the Unix convention for a pipeline's writer.
status=$("$ranvik" -file "$tmp/g.gr" -runs 1 -greedy -save_solution - 2>/dev/null | { head -1 >/dev/null; }; echo "${PIPESTATUS[0]}")
[ "$status" -eq 141 ] || { echo "reader closing early: exit status $status, not 141"; exit 1; }
echo "reader closing early: SIGPIPE"
echo "1 passed, 0 failed"
