#!/usr/bin/env bash
# End to end: ranvik-gengraph's lattice, hubs and social kinds: seeded, well formed,
# of the promised shape, solvable; bad options refused.
# Usage: e2e_gengraph.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

RANVIK=$(realpath "$1")
CHECK=$(realpath "$2")
GEN="$(dirname "$RANVIK")/ranvik-gengraph"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# 1. The same seed gives the same graph, another seed another one.
"$GEN" hubs 3000 -seed 4 -o "$TMP/a.gr" && "$GEN" hubs 3000 -seed 4 -o "$TMP/b.gr" && "$GEN" hubs 3000 -seed 5 -o "$TMP/c.gr" ||
  fail "hubs did not write its graphs"
cmp -s "$TMP/a.gr" "$TMP/b.gr" || fail "hubs: the same seed gave two graphs"
cmp -s "$TMP/a.gr" "$TMP/c.gr" && fail "hubs: two seeds gave the same graph"
"$GEN" social 3000 -seed 4 -o "$TMP/s.gr" && "$GEN" social 3000 -seed 4 -o "$TMP/s2.gr" && "$GEN" social 3000 -seed 5 -o "$TMP/s3.gr" ||
  fail "social did not write its graphs"
cmp -s "$TMP/s.gr" "$TMP/s2.gr" || fail "social: the same seed gave two graphs"
cmp -s "$TMP/s.gr" "$TMP/s3.gr" && fail "social: two seeds gave the same graph"
"$GEN" lattice 30 -rows 20 -seed 2 -o "$TMP/l1.gr" && "$GEN" lattice 30 -rows 20 -seed 2 -o "$TMP/l2.gr" ||
  fail "lattice did not write its graphs"
cmp -s "$TMP/l1.gr" "$TMP/l2.gr" || fail "lattice: the same seed gave two graphs"

# 2. Their shape: simple connected graphs with hubs and about a third of leaves (for
#    social also with all edges kept in the communities or none); a lattice with
#    every horizontal edge and the share of vertical ones asked for.
for mix in 0 100; do "$GEN" social 3000 -mix "$mix" -o "$TMP/mix$mix.gr" || fail "social -mix $mix"; done
for keep in 0 60 100; do "$GEN" lattice 30 -rows 20 -keep "$keep" -o "$TMP/k$keep.gr" || fail "lattice -keep $keep"; done
python3 - "$TMP" <<'PY' || fail "shapes"
import sys
tmp = sys.argv[1]

def read(path):
    n = m = 0
    edges = []
    for line in open(path):
        if line.startswith("c"):
            continue
        if line.startswith("p"):
            _, _, n, m = line.split()
            n, m = int(n), int(m)
            continue
        u, v = map(int, line.split())
        edges.append((u - 1, v - 1))
    assert len(edges) == m, (path, len(edges), m)
    return n, edges

def shape(path, low, high):
    n, edges = read(f"{tmp}/{path}")
    assert n == 3000
    assert all(u != v for u, v in edges), ("self-loop", path)
    assert len({(min(u, v), max(u, v)) for u, v in edges}) == len(edges), ("repeated edge", path)
    deg = [0] * n
    up = list(range(n))
    def root(x):
        while up[x] != x:
            up[x] = up[up[x]]
            x = up[x]
        return x
    for u, v in edges:
        deg[u] += 1
        deg[v] += 1
        up[root(u)] = root(v)
    assert len({root(x) for x in range(n)}) == 1, ("not connected", path)
    leaves = sum(d == 1 for d in deg) / n
    assert low <= leaves <= high, (path, leaves)
    assert max(deg) >= 20 * (2 * len(edges) / n), (path, max(deg))
    return 2 * len(edges) / n

shape("a.gr", 0.25, 0.45)
assert 3.5 <= shape("s.gr", 0.25, 0.45) <= 5
shape("mix0.gr", 0.2, 0.5)
shape("mix100.gr", 0.2, 0.5)

for keep, low, high in ((0, 0, 0), (60, 0.45, 0.75), (100, 1, 1)):
    n, edges = read(f"{tmp}/k{keep}.gr")
    assert n == 600
    horizontal = sum(abs(u - v) == 1 for u, v in edges)
    vertical = sum(abs(u - v) == 30 for u, v in edges)
    assert horizontal == 20 * 29 and horizontal + vertical == len(edges), keep
    assert low * 19 * 30 <= vertical <= high * 19 * 30, (keep, vertical)
PY

# 3. ranvik reads them and writes valid trees; the communities keep the social
#    graph far shallower than the hubs one of the same size and mean degree.
for g in a l1 s; do
  "$RANVIK" -file "$TMP/$g.gr" -time 10 -runs 5 -s 1 -save_solution "$TMP/$g.sol" >/dev/null 2>&1 || fail "ranvik on $g"
  "$CHECK" "$TMP/$g.gr" "$TMP/$g.sol" >/dev/null || fail "tree of $g"
done
hubs=$(head -1 "$TMP/a.sol") social=$(head -1 "$TMP/s.sol")
[ "$((2 * social))" -lt "$hubs" ] || fail "social's tree of height $social, hubs' $hubs"

# 4. Bad options: status 2 and the usage text.
for args in "hubs 100 -exp 2" "hubs 100 -deg x" "hubs 100 -pendant 95" "social 100 -mix 101" "social 100 -mix 0.5" \
  "social 100 -exp 11" "lattice 10 -keep 101" "lattice 10000 -rows 10000"; do
  # shellcheck disable=SC2086
  "$GEN" $args >"$TMP/out" 2>"$TMP/err"
  status=$?
  [ "$status" -eq 2 ] || fail "'$args' exited $status"
  grep -q '^usage: ranvik-gengraph' "$TMP/err" || fail "'$args': no usage text"
done

[ "$failures" -eq 0 ] && echo "e2e_gengraph: all checks passed"
exit "$((failures > 0))"
