#!/usr/bin/env bash
# Memory that runs out after the graph is read (an address-space limit set for
# the run, ulimit -v): never an abort; the best tree found so far, or the
# depth-first-search forest when none was found, is written and valid, one line
# on standard error says that memory ran out, and the status is 3. Threads under
# such a limit: those that cannot start are said so, the others run within the
# time limit. Builds whose sanitizers cannot run under an address-space limit
# skip the cases.
set -uo pipefail
ranvik=$(realpath "$1") check=$(realpath "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  echo "  stdout: $(head -c 300 out 2>/dev/null)" >&2
  echo "  stderr: $(head -c 600 err 2>/dev/null)" >&2
  failures=$((failures + 1))
}

# Runs ranvik under an address-space limit of $1 KB, standard output to out and error to err.
limited() {
  local lim=$1
  shift
  (ulimit -v "$lim" && exec "$ranvik" "$@" >out 2>err)
}
if ! limited 200000 -h; then
  echo "e2e_memory: skipped (ranvik does not start under an address-space limit: a sanitizer build)"
  exit 0
fi

# The outcome of the last run: status $1 is 0 or 3, a summary line, a solution
# ($2, a solution file, or out with -save_solution -) of the summary's height
# for graph $3, and the memory line on standard error exactly when the status is 3.
verify() {
  local name=$1 status=$2 sol=$3 graph=$4 summary=$5 h verdict
  case "$status" in
    0) ! grep -q 'memory ran out' err || { fail "$name" "status 0 but memory ran out"; return; } ;;
    3) [ "$(grep -c '^ranvik: memory ran out' err)" -eq 1 ] || { fail "$name" "status 3 without one memory line"; return; } ;;
    *) fail "$name" "exit status $status"; return ;;
  esac
  h=$(sed -nE 's/.*   h=([0-9]+)    .*/\1/p' "$summary")
  [ -n "$h" ] || { fail "$name" "no summary line"; return; }
  verdict=$("$check" "$graph" "$sol")
  [ "$verdict" = "valid height $h" ] || fail "$name" "summary h=$h, checker: $verdict"
}

# 500,000 stars of four vertices: the graph is read within the limit, the
# search's tables are not. The result is the depth-first-search forest, each
# star hung from its centre, of height 2.
awk 'BEGIN { print "p tdp 2000000 1500000"; for (c = 1; c < 2000000; c += 4) for (l = 1; l < 4; l++) print c, c + l }' >stars.gr
limited 200000 -file stars.gr -time 5 -save_solution stars.sol
status=$?
verify "no room for a search" "$status" stars.sol stars.gr out
[ "$status" -eq 3 ] && grep -q '   h=2    ' out && grep -q 'the result is the depth-first-search forest' err ||
  fail "no room for a search" "not status 3 with the depth-first-search forest"

# Isolated vertices and tiny components need no search: 2,000,000 isolated
# vertices and an edge, with two threads, get their tree (the edge on a branch
# of two, every other vertex a root) within the same limit.
printf 'p tdp 2000000 1\n1 2\n' >iso.gr
limited 200000 -file iso.gr -time 5 -threads 2 -save_solution iso.sol
status=$?
verify "isolated vertices need no search" "$status" iso.sol iso.gr out
[ "$status" -eq 0 ] && grep -q '   h=2    ' out || fail "isolated vertices need no search" "not status 0 with a tree of height 2"

# A graph of 300 vertices under limits from about the least the program needs
# to what the search takes: whatever the limit, a valid tree of the printed
# height, and status 3 only with the memory line (the exact search's memos, whose
# allowance is far above these limits, shrink to what the process can have).
python3 - g.gr <<'PY'
import random, sys
random.seed(7)
n = 300
edges = {(random.randint(1, v - 1), v) for v in range(2, n + 1)}
while len(edges) < 450:
    a, b = random.sample(range(1, n + 1), 2)
    edges.add((min(a, b), max(a, b)))
with open(sys.argv[1], "w") as f:
    f.write("p tdp %d %d\n" % (n, len(edges)))
    f.writelines("%d %d\n" % e for e in sorted(edges))
PY
for lim in 20000 25000 30000 35000 40000 50000 60000; do
  for threads in 1 4; do
    limited "$lim" -file g.gr -time 1 -s 1 -threads "$threads" -save_solution s.sol
    verify "300 vertices under $lim KB, $threads threads" $? s.sol g.gr out
  done
done

# 64 searches under 400 MB: not all of their threads can start. Those are left
# out (one line says so), the others run at once, so the program ends after
# about the time limit, not 64 times it, with a valid tree on standard output.
start=$EPOCHREALTIME
limited 400000 -file g.gr -time 1 -threads 64 -save_solution -
status=$?
wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
verify "64 threads under 400 MB" "$status" out g.gr err
grep -Eq '^ranvik: [0-9]+ of 64 searches could not start a thread \(.*\): [0-9]+ run$' err ||
  fail "64 threads under 400 MB" "no line on the threads that could not start"
awk -v w="$wall" 'BEGIN { exit !(w < 15) }' || fail "64 threads under 400 MB" "took ${wall}s of wall time for -time 1"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "e2e_memory: all cases passed"
