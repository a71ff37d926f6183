#!/usr/bin/env bash
# The run as a whole: a run budget that ends the search gives the same tree and
# summary under any time limit it does not reach; tiny components (isolated
# vertices, edges, paths of three, triangles) are set apart from the search and
# the tree written is the graph's, with its height, lower bound and built height.
set -uo pipefail
ranvik=$1 check=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  failures=$((failures + 1))
}
# The summary line without its seconds fields.
counts() { sed -E 's/    [0-9]+\.[0-9]{2}s \+ [0-9]+\.[0-9]{2}s   / /' "$1"; }

# A 40 x 40 grid and a budget of 10 runs, ended long before a limit of 4 s:
# the limits 4, 30, 1000 and 2.5, and 4 with a wall limit of 600 s, give the
# same solution and counts, with one thread and with two. With two threads the grid's nested dissection runs are left out:
# their METIS process is forked from a process with a second search thread,
# which a sanitizer build's allocator does not survive (the child waits forever
# on a lock the other thread held).
awk 'BEGIN { k = 40; print "p tdp", k * k, 2 * k * (k - 1)
  for (r = 0; r < k; r++) for (c = 0; c < k; c++) { v = r * k + c + 1
    if (c + 1 < k) print v, v + 1; if (r + 1 < k) print v, v + k } }' >grid.gr
for threads in 1 2; do
  for t in 4 30 1000 2.5 "4 -wall 600"; do
    nested=()
    [ "$threads" -gt 1 ] && nested=(-no_nested)
    # shellcheck disable=SC2086 # "4 -wall 600" is two options
    "$ranvik" -file grid.gr -runs 10 -s 1 -threads "$threads" "${nested[@]}" -time $t -save_solution "t$t.sol" \
      >"t$t.out" 2>err ||
      fail "budget, $threads threads, -time $t" "exit status $?"
  done
  for t in 30 1000 2.5 "4 -wall 600"; do
    cmp -s t4.sol "t$t.sol" || fail "budget, $threads threads" "-time 4 and -time $t wrote different trees"
    [ "$(counts t4.out)" = "$(counts "t$t.out")" ] ||
      fail "budget, $threads threads" "-time 4 and -time $t: $(counts t4.out) | $(counts "t$t.out")"
  done
  verdict=$("$check" grid.gr t4.sol)
  grep -q " h=${verdict#valid height } " t4.out || fail "budget, $threads threads" "checker: $verdict"
done

# A 150 x 150 grid, which the default limits would search for 30 s: a time
# limit of 0.5 s of processor time, and a wall limit of 1 s (on three threads),
# each end with a valid tree and status 0, well within 10 s of wall time.
awk 'BEGIN { k = 150; print "p tdp", k * k, 2 * k * (k - 1)
  for (r = 0; r < k; r++) for (c = 0; c < k; c++) { v = r * k + c + 1
    if (c + 1 < k) print v, v + 1; if (r + 1 < k) print v, v + k } }' >big.gr
for limits in "-time 0.5" "-wall 1 -threads 3" "-time 1000 -wall 1 -runs 100000"; do
  start=$(date +%s%N)
  # shellcheck disable=SC2086 # $limits is several options
  "$ranvik" -file big.gr -s 1 $limits -save_solution big.sol >out 2>err || fail "$limits" "exit status $?"
  took=$((($(date +%s%N) - start) / 1000000))
  [ "$took" -lt 10000 ] || fail "$limits" "took $took ms"
  verdict=$("$check" big.gr big.sol)
  case $verdict in "valid height "*) ;; *) fail "$limits" "checker: $verdict" ;; esac
  grep -q " h=${verdict#valid height } " out || fail "$limits" "summary: $(cat out)"
done

# Tiny components around a cycle of five (tree depth 4): 3000 isolated
# vertices, a triangle, an edge with a loop, a path of three. The tree is the
# graph's, of the cycle's depth, its tiny components' optimal trees beside it.
{
  echo "p tdp 3016 12"
  echo "1 2"; echo "2 3"; echo "3 4"; echo "4 5"; echo "5 1"
  echo "6 7"; echo "7 8"; echo "8 6"
  echo "9 10"; echo "10 10"
  echo "11 3016"; echo "3016 12"
} >tiny.gr
"$ranvik" -file tiny.gr -runs 20 -s 2 -trace -save_solution tiny.sol >out 2>err || fail "tiny components" "exit status $?"
verdict=$("$check" tiny.gr tiny.sol)
[ "$verdict" = "valid height 4" ] || fail "tiny components" "checker: $verdict"
grep -q '^tiny components: 3011 vertices apart (height 3), searched graph 5 of 3016 vertices$' out ||
  fail "tiny components" "no trace line: $(head -3 out)"
grep -Eq '^tiny\.gr 3016 12   runs=.*   h=4    .*   hdec=4  mode=2  lb=4$' out ||
  fail "tiny components" "summary: $(tail -1 out)"
# With a budget of 0 a tree to start from is written back as it is.
"$ranvik" -file tiny.gr -runs 0 -init tiny.sol -save_solution again.sol >out 2>err || fail "-runs 0 -init" "exit status $?"
cmp -s tiny.sol again.sol || fail "-runs 0 -init" "the tree was not written back as it is"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "e2e_run: all cases passed"
