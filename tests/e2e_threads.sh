#!/usr/bin/env bash
# Several threads, the solution on standard output and progress lines: a valid
# tree on stdout and the summary on stderr at a normal end and after SIGTERM, the
# same result for the same seed, thread count and run budget.
set -euo pipefail
ranvik=$1 check=$2 src=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
grid=$src/tests/data/tiny/grid4x4.gr

# Summary line on stderr, nothing but the solution on stdout.
"$ranvik" -time 1 -runs 40 -s 3 -threads 3 -progress -save_solution - <"$grid" >"$tmp/out" 2>"$tmp/err" ||
  fail "normal end: exit status $?"
verdict=$("$check" "$grid" "$tmp/out") || fail "normal end: checker says: $verdict"
h=$(grep ' runs=' "$tmp/err" | sed -n 's/.* h=\([0-9]*\) .*/\1/p')
[ "$verdict" = "valid height $h" ] || fail "normal end: summary h=$h, checker: $verdict"
[ "$(grep -c ' runs=' "$tmp/err")" -eq 1 ] || fail "normal end: not one summary line"
# Progress lines: strictly falling heights, the last one the summary's.
awk '/^c progress / { split($3, a, "="); if (seen && a[2] >= last) exit 1; last = a[2]; seen = 1 }
     END { exit !(seen) }' "$tmp/err" || fail "progress lines not strictly falling"
[ "$(grep '^c progress' "$tmp/err" | tail -1 | sed 's/.* h=\([0-9]*\) .*/\1/')" = "$h" ] || fail "last progress line"
# Bound lines: strictly rising bounds, the last one the summary's.
lb=$(grep ' runs=' "$tmp/err" | sed -n 's/.* lb=\([0-9]*\)$/\1/p')
awk '/^c bound / { split($3, a, "="); if (seen && a[2] <= last) exit 1; last = a[2]; seen = 1 }
     END { exit !(seen) }' "$tmp/err" || fail "bound lines not strictly rising"
[ "$(grep '^c bound' "$tmp/err" | tail -1 | sed 's/.* lb=\([0-9]*\) .*/\1/')" = "$lb" ] || fail "last bound line"
grep -v -e '^c progress h=[0-9]* cpu=[0-9.]* wall=[0-9.]*$' -e '^c bound lb=[0-9]* cpu=[0-9.]* wall=[0-9.]*$' "$tmp/err" |
  grep -qv ' runs=' && fail "stray lines on stderr"
echo "normal end: $verdict"

# Cancelling -save_solution - keeps the summary on stdout; -threads 0 runs.
"$ranvik" -file "$grid" -time 1 -runs 8 -threads 0 -save_solution - -no_solution >"$tmp/out" 2>"$tmp/err"
grep -q '^grid4x4.gr 16 24 ' "$tmp/out" || fail "-no_solution: summary not on stdout"
[ ! -s "$tmp/err" ] || fail "-no_solution: stderr not empty"

# Write errors: the solution on a full standard output, the summary on a full standard error.
status=0
"$ranvik" -file "$grid" -time 1 -runs 4 -save_solution - >/dev/full 2>"$tmp/err" || status=$?
[ "$status" -eq 1 ] || fail "full stdout: exit status $status"
grep -q '^ranvik: error writing standard output: ' "$tmp/err" || fail "full stdout: $(cat "$tmp/err")"
status=0
"$ranvik" -file "$grid" -time 1 -runs 4 -save_solution - >"$tmp/out" 2>/dev/full || status=$?
[ "$status" -eq 1 ] || fail "full stderr: exit status $status"
"$check" "$grid" "$tmp/out" >/dev/null || fail "full stderr: no valid tree on stdout"

# The same seed, thread count and run budget: the same summary (timings aside) and tree
# (without the exact search, whose slices follow the processor clock).
python3 - "$tmp/g.gr" <<'PY'
import random, sys
random.seed(5)
n = 300
edges = {(random.randint(1, v - 1), v) for v in range(2, n + 1)}
while len(edges) < 700:
    a, b = random.sample(range(1, n + 1), 2)
    edges.add((min(a, b), max(a, b)))
with open(sys.argv[1], "w") as f:
    f.write("p tdp %d %d\n" % (n, len(edges)))
    f.writelines("%d %d\n" % e for e in sorted(edges))
PY
for method in "" "-greedy"; do
  for k in 1 2; do
    "$ranvik" -file "$tmp/g.gr" -s 9 -threads 4 -runs 16 -sep_runs 5 -max_time_sep 1000 -time 1000 -no_exact $method \
      -save_solution "$tmp/s$k" | sed 's/    [0-9.]*s + [0-9.]*s   /  /' >"$tmp/o$k"
  done
  cmp -s "$tmp/o1" "$tmp/o2" || fail "same seed $method: summaries differ: $(cat "$tmp/o1" "$tmp/o2")"
  cmp -s "$tmp/s1" "$tmp/s2" || fail "same seed $method: trees differ"
  verdict=$("$check" "$tmp/g.gr" "$tmp/s1") || fail "same seed $method: $verdict"
  echo "same seed $method: $(cat "$tmp/o1"), $verdict"
done

# SIGTERM during a long run of four threads: every thread stops, one summary
# line on stderr, a valid tree on stdout.
python3 - "$tmp/big.gr" <<'PY'
import random, sys
random.seed(3)
n = 20000
edges = [(random.randint(1, v - 1), v) for v in range(2, n + 1)]
with open(sys.argv[1], "w") as f:
    f.write("p tdp %d %d\n" % (n, len(edges)))
    f.writelines("%d %d\n" % e for e in edges)
PY
for method in "-greedy" ""; do
  "$ranvik" -time 300 -threads 4 $method -save_solution - <"$tmp/big.gr" >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  sleep 2
  start=$EPOCHREALTIME
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "SIGTERM $method: exit status $status"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { exit !(b - a < 3) }' || fail "SIGTERM $method: slow to stop"
  [ "$(grep -c ' runs=' "$tmp/err")" -eq 1 ] || fail "SIGTERM $method: not one summary line: $(cat "$tmp/err")"
  h=$(grep ' runs=' "$tmp/err" | sed -n 's/.* h=\([0-9]*\) .*/\1/p')
  if [ "$h" -le 20000 ]; then
    verdict=$("$check" "$tmp/big.gr" "$tmp/out") || fail "SIGTERM $method: checker says: $verdict"
    [ "$verdict" = "valid height $h" ] || fail "SIGTERM $method: h=$h, checker: $verdict"
  else
    [ -n "$method" ] && fail "SIGTERM $method: no tree after 2 s"
    [ "$(cat "$tmp/out")" = "20001" ] || fail "SIGTERM $method: no tree, but stdout is not the height line"
    verdict="no tree yet"
  fi
  echo "SIGTERM $method: h=$h, $verdict"
done
echo "1 passed, 0 failed"
