#!/usr/bin/env bash
# End to end: the benchmark harness on tiny graphs, and the checker on corrupted solutions.
# Usage: e2e_bench.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

RANVIK=$(realpath "$1")
CHECK=$(realpath "$2")
SRC=$(realpath "$3")
DATA="$SRC/tests/data/tiny"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# 1. The harness on the tiny set: every solution valid, none below the exact depth.
python3 "$SRC/bench/run_bench.py" "$DATA" -t 1 -j 3 --ranvik "$RANVIK" --checker "$CHECK" \
  -o "$TMP/out.csv" --solutions "$TMP/sols" >"$TMP/bench.out" 2>"$TMP/bench.err"
status=$?
[ "$status" -eq 0 ] || fail "harness exited $status on the tiny set: $(cat "$TMP/bench.out" "$TMP/bench.err")"
grep -q '^instances valid: 3/3$' "$TMP/bench.out" || fail "harness summary: $(cat "$TMP/bench.out")"
grep -q '^\[3/3\] ' "$TMP/bench.err" || fail "no progress lines on stderr"
if [ -f "$TMP/out.csv" ]; then
  python3 - "$TMP/out.csv" <<'EOF' || fail "CSV table"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert [r["instance"] for r in rows] == ["cycle7", "grid4x4", "path10"], rows
for r in rows:
    assert r["valid"] == "yes", r
    assert int(r["found"]) >= int(r["best"]), r     # the best depths are exact
    assert 0 < float(r["ratio"]) <= 1, r
    assert float(r["peak_mb"]) > 0 and int(r["runs"]) >= 1, r
EOF
else
  fail "no CSV written"
fi

# 2. The checker flags each corruption of a solution the solver wrote.
sol="$TMP/sols/grid4x4.sol"
graph="$DATA/grid4x4.gr"
if [ -s "$sol" ]; then
  out=$("$CHECK" "$graph" "$sol") || fail "checker rejects the solver's solution: $out"
  height=$(head -n 1 "$sol")
  while IFS='|' read -r name expect script; do
    sed -e "$script" "$sol" >"$TMP/bad.sol"
    out=$("$CHECK" "$graph" "$TMP/bad.sol")
    status=$?
    [ "$status" -eq 1 ] || fail "$name: checker exited $status"
    case "$out" in "invalid: $expect"*) ;; *) fail "$name: checker said '$out'" ;; esac
  done <<EOF
height one more|claimed height $((height + 1)) differs from the tree's height $height|1s/.*/$((height + 1))/
every vertex a root|edge |2,\$s/.*/0/
last line dropped|too few lines|\$d
EOF
else
  fail "the solver wrote no solution for grid4x4"
fi

# 3. The harness flags a solver whose solution is broken, and exits non-zero.
cat >"$TMP/broken-ranvik" <<EOF
#!/usr/bin/env bash
"$RANVIK" "\$@" || exit
while [ "\$#" -gt 0 ]; do
  if [ "\$1" = -save_solution ]; then sed -i -e '2,\$s/.*/0/' "\$2"; fi
  shift
done
EOF
chmod +x "$TMP/broken-ranvik"
python3 "$SRC/bench/run_bench.py" "$DATA" -t 1 --instances path10 --ranvik "$TMP/broken-ranvik" \
  --checker "$CHECK" -o "$TMP/broken.csv" >"$TMP/broken.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "harness exited $status on a broken solution"
grep -q '^instances valid: 0/1$' "$TMP/broken.out" || fail "broken run summary: $(cat "$TMP/broken.out")"

# 4. Checker usage errors and unreadable input end with status 2.
"$CHECK" "$graph" >/dev/null 2>&1; [ $? -eq 2 ] || fail "checker with one argument"
"$CHECK" "$TMP/none.gr" "$TMP/none.sol" >/dev/null 2>&1; [ $? -eq 2 ] || fail "checker on a missing graph"
printf 'p tdp 2 1\n1 3\n' >"$TMP/bad.gr"
err=$("$CHECK" "$TMP/bad.gr" "$TMP/none.sol" 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] && [ "$err" = "$TMP/bad.gr:2: vertex 3 out of range 1..2" ] ||
  fail "checker on a malformed graph: $status '$err'"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "e2e_bench: all passed"
