#!/usr/bin/env bash
# End to end: bench/plot_progress.py on hand-made progress files: its table (the only
# output without matplotlib), the runs held to their end, and its usage errors.
# Usage: e2e_plot_progress.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

SRC=$(realpath "$3")
PLOT="$SRC/bench/plot_progress.py"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cat >"$TMP/one.csv" <<'EOF'
instance,h,cpu_s,wall_s
g1,20,1.00,1.00
g1,15,5.00,5.00
g2,9,0.50,0.50
EOF
cat >"$TMP/eight.csv" <<'EOF'
instance,h,cpu_s,wall_s
g1,18,8.00,2.00
g1,12,30.00,30.00
EOF
# The table of the run of eight.csv: g1 ended at 40 wall seconds.
cat >"$TMP/eight-table.csv" <<'EOF'
instance,n,m,best,found,lb,ratio,valid,runs,wall_s,peak_mb,note
g1,5,4,,12,,,yes,3,40.00,1.0,
EOF
cat >"$TMP/best.csv" <<'EOF'
instance,n,m,best_depth,type
g1,5,4,11,heur
EOF

# g1 ends at 40 s (the table), so its quarter is 10 s (15 and 18), its half 20 s.
python3 "$PLOT" -o "$TMP/p.png" --best "$TMP/best.csv" "one=$TMP/one.csv" \
  "eight=$TMP/eight.csv:$TMP/eight-table.csv" >"$TMP/out" 2>"$TMP/err"
status=$?
[ "$status" -eq 0 ] || fail "exit $status: $(cat "$TMP/out" "$TMP/err")"
python3 - "$TMP/out" <<'EOF' || fail "table: $(cat "$TMP/out")"
import sys
rows = {tuple(line.split()[:2]): line.split() for line in open(sys.argv[1]).read().splitlines()[1:]}
one, eight = rows[("g1", "one")], rows[("g1", "eight")]
# first tree (h @ s), h at 1/4, 1/2, end, last tree (h @ s), best
assert one[2:10] == ["20", "@", "1.0", "15", "15", "15", "15", "@"], one
assert eight[2:10] == ["18", "@", "2.0", "18", "18", "12", "12", "@"], eight
assert eight[-1] == "11", eight
assert rows[("g2", "one")][2:4] == ["9", "@"], rows
assert rows[("g2", "eight")][2:] == ["(no", "tree)"], rows
EOF
if python3 -c 'import matplotlib' 2>/dev/null; then
  [ -s "$TMP/p.png" ] || fail "matplotlib is installed but no image was written"
fi

# --instances picks and orders; usage errors exit 2.
python3 "$PLOT" -o "$TMP/q.png" --instances g2 "one=$TMP/one.csv" >"$TMP/out2" 2>/dev/null
[ "$(tail -n +2 "$TMP/out2" | awk '{print $1}')" = "g2" ] || fail "--instances: $(cat "$TMP/out2")"
python3 "$PLOT" -o "$TMP/r.png" "no-label" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a series without LABEL= is a usage error"
python3 "$PLOT" -o "$TMP/r.png" "x=$TMP/missing.csv" >/dev/null 2>&1
[ $? -eq 2 ] || fail "a missing file exits 2"

if [ "$failures" -ne 0 ]; then
  echo "e2e_plot_progress: $failures failure(s)"
  exit 1
fi
echo "e2e_plot_progress: all passed"
