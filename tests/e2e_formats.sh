#!/usr/bin/env bash
# Black-box tests of the input formats as a user meets them: edge lists read
# with their own numbering and checked by ranvik-check, headers after blank
# lines and a byte-order mark, and text that is no graph refused early.
# Usage: e2e_formats.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

RANVIK=$(realpath "$1")
CHECK=$(realpath "$2")
SRC=$(realpath "$3")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1

# fail and trim
source "$SRC/tests/table_cases.sh"

# A SNAP file (from 1, '#' comments, tabs, both directions) and networkx's
# write_edgelist (from 0, a data dictionary per line): a path with a chord.
printf '# Undirected graph\n# FromNodeId\tToNodeId\n1\t2\n2\t1\n2\t3\n3\t4\n4\t2\n' >snap.txt
printf "0 1 {}\n1 2 {'weight': 1}\n2 3 {}\n3 1 {}\n" >nx.edgelist
# An edge list of METIS's shape (a first line "2 5", at most 2 lines after it).
printf '2 5\n5 2\n' >shaped.txt
# A Matrix Market file after a byte-order mark and a blank line.
printf '\357\273\277\n%%%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n' >bom.mtx
# A three-vertex graph and 64 MiB of blanks, compressed; a gzip file compressed again.
{ printf 'p tdp 3 2\n1 2\n2 3\n'; head -c 67108864 /dev/zero | tr '\0' ' '; } | gzip -1 >bomb.gr.gz
printf 'p tdp 3 2\n1 2\n2 3\n' | gzip | gzip >twice.gr.gz

count=0
# Exit status, the summary's "n m" and stderr's one line (empty: none) of a run.
expect_run() {
  local name=$1 status=$2 nm=$3 message=$4 input=$5
  shift 5
  count=$((count + 1))
  "$RANVIK" "$@" <"$input" >out 2>err
  local got=$?
  [ "$got" -eq "$status" ] || { fail "$name" "exit status $got, expected $status"; return; }
  if [ -n "$nm" ]; then
    grep -Eq "^[^ ]* $nm   runs=" out || fail "$name" "the summary does not say n m = $nm"
  fi
  if [ -n "$message" ]; then
    [ "$(cat err)" = "$message" ] || fail "$name" "stderr is not exactly '$message'"
  fi
}

NUL40=$(printf '\\x00%.0s' $(seq 40))
expect_run "SNAP edge list" 0 "4 4" "" /dev/null -file snap.txt -runs 2 -save_solution snap.sol
expect_run "networkx edge list" 0 "4 4" "" /dev/null -file nx.edgelist -runs 2 -save_solution nx.sol
expect_run "edge list of METIS's shape" 1 "" \
  "shaped.txt:2: vertex 5 out of range 1..2 [format metis assumed: the text has the shape of a METIS file; -format edges reads it as an edge list]" \
  /dev/null -file shaped.txt -time 0
expect_run "-format edges" 0 "5 1" "" /dev/null -file shaped.txt -format edges -runs 1 -save_solution shaped.sol
expect_run "banner after a mark and a blank line" 0 "3 2" "" /dev/null -file bom.mtx -runs 1
expect_run "-format mtx after a blank line" 0 "3 2" "" /dev/null -file bom.mtx -format mtx -runs 1
expect_run "zeros on standard input" 1 "" "<stdin>:1: word '$NUL40...' of more than 1048576 characters (not a graph file)" \
  <(head -c 100000000 /dev/zero) -time 0
expect_run "gzip bomb" 1 "" "bomb.gr.gz:4: more than 65536 blank characters in a row (not a graph file)" /dev/null \
  -file bomb.gr.gz -time 0
expect_run "gzip inside gzip" 1 "" \
  "twice.gr.gz: gzip data inside the gzip data (compressed twice): decompress it once first" /dev/null -file twice.gr.gz

# The solutions use the files' numbering: vertex v of a file from 1 is line v,
# of a file from 0 line v + 1; ranvik-check reads the files the same way.
for pair in snap.txt:snap.sol nx.edgelist:nx.sol; do
  graph=${pair%%:*} sol=${pair#*:}
  count=$((count + 1))
  [ "$(wc -l <"$sol")" -eq 5 ] || fail "solution of $graph" "not the height and 4 vertices"
  [ "$("$CHECK" "$graph" "$sol")" = "valid height 3" ] || fail "ranvik-check $graph" "$("$CHECK" "$graph" "$sol" 2>&1)"
done
# A tree that is no tree of the file's numbering: on vertices 1-2-3-4 of snap.txt,
# the chain 1 > 2 > 3 > 4 is valid, the one whose edge 4-2 is not ancestral is not.
count=$((count + 1))
printf '4\n0\n1\n2\n3\n' >chain.sol
printf '3\n0\n1\n2\n1\n' >split.sol
[ "$("$CHECK" snap.txt chain.sol)" = "valid height 4" ] && [ "$("$CHECK" snap.txt split.sol)" != "valid height 3" ] ||
  fail "ranvik-check on snap.txt" "chain: $("$CHECK" snap.txt chain.sol), split: $("$CHECK" snap.txt split.sol)"
count=$((count + 1))
[ "$("$CHECK" -format edges shaped.txt shaped.sol)" = "valid height 2" ] ||
  fail "ranvik-check -format edges" "$("$CHECK" -format edges shaped.txt shaped.sol 2>&1)"

[ "$failures" -eq 0 ] || { echo "$failures failure(s) in $count checks" >&2; exit 1; }
echo "e2e_formats: $count checks passed"
