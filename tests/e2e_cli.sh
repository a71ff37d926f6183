#!/usr/bin/env bash
# Black-box tests of ranvik's command line, input errors and summary line.
# Usage: e2e_cli.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

RANVIK=$(realpath "$1")
CHECK=$(realpath "$2")
SRC=$(realpath "$3")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1

USAGE='Usage :: ./ranvik [-file <file name>] [-greedy] [-separe] [-runs <nb runs>] [-s <number>] [-trace] \[-save_solution <file name>] [-no_solution] [-no_improve] [-no_pullup] [-no_swaps]\[-sep_runs <nb runs>] [-max_time_sep <duration>] [-flushes <nb flushes>] \[-per_choice_AB <per>] [-per_chrand_C <per>] \[-ratios <min> <max>] [-threshold <per>] [-eval <mode>] \[-greedy] [-separe]'

# Graphs used by the cases, in the working directory.
printf 'p tdp 3 2\n1 2\n2 3\n' >g.gr
printf 'c leading comment\np tdp 4 3\nc between header and edges\n1 2\n2 3\nc in the edge list\n3 4\nc at the end\n' >comments.gr
printf 'p tdp 0 0\n' >empty.gr
: >noheader.gr
printf 'p tdp ten 3\n' >wordn.gr
printf 'p tdp -3 0\n' >negn.gr
printf 'c\np tdp 10 4\n1 2\n2 3\nc\n3 4\n4 12\n' >range.gr
printf 'p tdp 3 2\n1 2\n2 x\n' >token.gr
printf 'p tdp 3 2\n1 2\n3\n' >single.gr
mkdir -p sub/dir && cp g.gr sub/dir/g.gr
# A path of three vertices as a symmetric matrix (its diagonal is no edge), and compressed.
printf '%%%%MatrixMarket matrix coordinate real symmetric\n%% a comment\n3 3 4\n1 1 4\n2 1 -1\n3 2 -1.5e0\n3 3 4\n' >g.mtx
gzip -c g.mtx >g.mtx.gz
cp "$SRC/examples/grid6x6.gr" grid.gr

# fail and trim
source "$SRC/tests/table_cases.sh"

# One case per line: name | exit status | stdin file (- for none) | stdout check | stderr check | arguments
# stdout checks: usage (exactly the usage text), empty, open:NAME / save:NAME (that message, then
#   the usage text), line:REGEX (some line matches), once:REGEX (exactly one line matches);
# stderr checks: word:WORD (exactly one line, naming WORD), line:TEXT (exactly that one line),
#   one:REGEX (exactly one line, matching), empty, any.
CASES=$(cat <<'EOF'
unknown word          | 2 | - | usage | word:-bogus        | -file g.gr -bogus
stray number          | 2 | - | usage | word:12            | -file g.gr 12
missing -runs arg     | 2 | - | usage | word:-runs         | -file g.gr -runs
missing -file arg     | 2 | - | usage | word:-file         | -file
missing -ratios arg   | 2 | - | usage | word:-ratios       | -file g.gr -ratios 5
-runs abc             | 2 | - | usage | word:abc           | -file g.gr -runs abc
-runs -trace          | 2 | - | usage | word:-trace        | -file g.gr -runs -trace
-sep_runs 0           | 2 | - | usage | word:-sep_runs     | -file g.gr -sep_runs 0
-flushes 0            | 2 | - | usage | word:-flushes      | -file g.gr -flushes 0
-ratios 0 0           | 2 | - | usage | word:-ratios       | -file g.gr -ratios 0 0
-ratios 100 100       | 2 | - | usage | word:-ratios       | -file g.gr -ratios 100 100
-ratios 60 50         | 2 | - | usage | line:ranvik: option -ratios: the smallest side 60 is above the largest 50 | -file g.gr -ratios 60 50
-threads beyond int   | 2 | - | usage | line:ranvik: option -threads: '99999999999' out of range 0..1024 | -file g.gr -threads 99999999999
case matters          | 2 | - | usage | word:-Trace        | -file g.gr -Trace
unopenable -file      | 1 | - | open:nowhere/g.gr | any   | -file nowhere/g.gr
unwritable solution   | 1 | - | save:nowhere/g.sol | any  | -file g.gr -save_solution nowhere/g.sol
unwritable order      | 1 | - | save:nowhere/g.order | line:ranvik: cannot open 'nowhere/g.order' for writing | -file g.gr -save_order nowhere/g.order
unwritable drawing    | 1 | - | save:nowhere/g.dot | line:ranvik: cannot open 'nowhere/g.dot' for writing | -save_dot nowhere/g.dot -file g.gr
missing header        | 1 | - | empty | one:^noheader\.gr:1: .    | -file noheader.gr
non-numeric header    | 1 | - | empty | one:^wordn\.gr:1: .*ten   | -file wordn.gr
negative n            | 1 | - | empty | one:^negn\.gr:1: .*-3     | -file negn.gr
vertex out of range   | 1 | - | empty | line:range.gr:7: vertex 12 out of range 1..10 | -file range.gr
token in edge list    | 1 | - | empty | one:^token\.gr:3: .*x     | -file token.gr
single integer left   | 1 | - | empty | one:^single\.gr:3: .      | -file single.gr
bad input on stdin    | 1 | range.gr | empty | one::7: vertex 12 out of range 1\.\.10$ |
-format unknown       | 2 | - | usage | word:'dot'         | -file g.gr -format dot
-format forced        | 1 | - | empty | line:g.gr:1: missing banner (expected: %%MatrixMarket matrix coordinate <field> <symmetry>) | -file g.gr -format mtx
matrix market input   | 0 | - | once:^g\.mtx 3 2   runs=0/0 | line:ranvik: no tree was found | -file g.mtx -time 0
gzip on stdin         | 0 | g.mtx.gz | once:^ 3 2   runs=0/0 | line:ranvik: no tree was found | -time 0
trace line            | 0 | - | line:^n=3 m=2$ | line:ranvik: no tree was found       | -trace -runs 0 -file g.gr
comment lines         | 0 | - | line:^n=4 m=3$ | line:ranvik: no tree was found       | -file comments.gr -trace -runs 0
empty graph           | 0 | - | once:^empty\.gr 0 0   runs=([0-9]+)/\1   calls=.*   h=0    .*hdec=0  mode=2  lb=0$ | empty | -file empty.gr -time 1
time 0                | 0 | - | once:^g\.gr 3 2   runs=0/0   calls=[0-9]+\+[0-9]+\+[0-9]+   h=4    [0-9]+\.[0-9]{2}s \+ [0-9]+\.[0-9]{2}s   hdec=4  mode=-1  lb=2$ | line:ranvik: no tree was found | -file g.gr -time 0
runs 0                | 0 | - | once:^g\.gr 3 2   runs=0/0   .*   h=4    .*hdec=4  mode=-1  lb=2$ | line:ranvik: no tree was found | -runs 0 -file g.gr
name after last slash | 0 | - | once:^g\.gr 3 2   runs=0/0 | line:ranvik: no tree was found                     | -file sub/dir/g.gr -time 0
graph on stdin        | 0 | g.gr | once:^ 3 2   runs=0/0 | line:ranvik: no tree was found                        | -time 0
later option wins     | 0 | - | once:^g\.gr 3 2   runs=0/0 | line:ranvik: no tree was found                     | -runs 5 -file empty.gr -runs 0 -file g.gr
EOF
)

run_case() {
  local name=$1 status=$2 input=$3 outcheck=$4 errcheck=$5
  shift 5
  if [ "$input" = - ]; then
    "$RANVIK" "$@" >out 2>err </dev/null
  else
    "$RANVIK" "$@" >out 2>err <"$input"
  fi
  local got=$?
  [ "$got" -eq "$status" ] || { fail "$name" "exit status $got, expected $status"; return; }

  case "$outcheck" in
    usage) printf '%s\n' "$USAGE" | cmp -s - out || { fail "$name" "stdout is not exactly the usage text"; return; } ;;
    empty) [ ! -s out ] || { fail "$name" "stdout not empty"; return; } ;;
    open:*) printf 'unable to open file %s\n%s\n' "${outcheck#open:}" "$USAGE" | cmp -s - out ||
      { fail "$name" "stdout is not the open message and the usage text"; return; } ;;
    save:*) printf 'Output abandoned :: unable to open file %s\n%s\n' "${outcheck#save:}" "$USAGE" | cmp -s - out ||
      { fail "$name" "stdout is not the output message and the usage text"; return; } ;;
    line:*) grep -Eq -- "${outcheck#line:}" out || { fail "$name" "no stdout line matches ${outcheck#line:}"; return; } ;;
    once:*) [ "$(grep -Ec -- "${outcheck#once:}" out)" -eq 1 ] ||
      { fail "$name" "not exactly one stdout line matches ${outcheck#once:}"; return; } ;;
  esac

  local lines
  lines=$(wc -l <err)
  case "$errcheck" in
    any) ;;
    empty) [ ! -s err ] || fail "$name" "stderr not empty" ;;
    word:*) [ "$lines" -eq 1 ] && grep -Fq -- "${errcheck#word:}" err ||
      fail "$name" "stderr is not one line naming '${errcheck#word:}'" ;;
    line:*) [ "$(cat err)" = "${errcheck#line:}" ] && [ "$lines" -eq 1 ] ||
      fail "$name" "stderr is not exactly '${errcheck#line:}'" ;;
    one:*) [ "$lines" -eq 1 ] && grep -Eq -- "${errcheck#one:}" err ||
      fail "$name" "stderr is not one line matching ${errcheck#one:}" ;;
  esac
}


count=0
while IFS='|' read -r name status input outcheck errcheck args; do
  read -ra argv <<<"$args"
  run_case "$(trim "$name")" "$(trim "$status")" "$(trim "$input")" "$(trim "$outcheck")" "$(trim "$errcheck")" \
    "${argv[@]+"${argv[@]}"}"
  count=$((count + 1))
done <<<"$CASES"

# Options before a faulty word have taken effect: the solution file exists, empty.
rm -f early.sol
"$RANVIK" -save_solution early.sol -bogus >out 2>err </dev/null
[ -f early.sol ] && [ ! -s early.sol ] || fail "-save_solution before a bad word" "early.sol not created empty"

# -no_solution after -save_solution: the file is created and stays empty.
"$RANVIK" -file g.gr -save_solution quiet.sol -no_solution -time 1 >out 2>err
[ $? -eq 0 ] && [ -f quiet.sol ] && [ ! -s quiet.sol ] || fail "-no_solution" "quiet.sol not left empty"

# A normal run writes a solution that the checker accepts, with the height of the summary line.
for method in -separe -greedy; do
  "$RANVIK" -file grid.gr -time 1 -s 3 $method -save_solution grid.sol >out 2>err
  if [ $? -ne 0 ]; then
    fail "solve $method" "exit status not 0"
    continue
  fi
  h=$(sed -nE 's/^grid\.gr 36 60   runs=[0-9]+\/[0-9]+   .*   h=([0-9]+)    .*/\1/p' out)
  verdict=$("$CHECK" grid.gr grid.sol)
  [ -n "$h" ] && [ "$verdict" = "valid height $h" ] || fail "solve $method" "summary h='$h', checker: $verdict"
done

# A compressed matrix is solved, and its solution checked against it.
"$RANVIK" -file g.mtx.gz -time 1 -s 3 -save_solution mtx.sol >out 2>err
verdict=$("$CHECK" g.mtx.gz mtx.sol)
grep -Eq '^g\.mtx\.gz 3 2   runs=.*   h=2    ' out && [ "$verdict" = "valid height 2" ] ||
  fail "solve g.mtx.gz" "summary: $(cat out), checker: $verdict"

# The ordering and the drawing of the best tree: every vertex once in the
# ordering, every parent link in the drawing; a warm start is never worsened,
# with no run it is written back, and a wrong tree is refused.
"$RANVIK" -file grid.gr -time 1 -s 3 -save_solution w.sol -save_order w.order -save_dot w.dot >out 2>err
[ "$(sort -n w.order | tr '\n' ' ')" = "$(seq 1 36 | tr '\n' ' ')" ] || fail "-save_order" "not every vertex once"
[ "$(grep -c -- '->' w.dot)" -eq "$(tail -n +2 w.sol | grep -vc '^0$')" ] || fail "-save_dot" "not one edge per parent link"
"$RANVIK" -file grid.gr -init w.sol -runs 0 -save_solution w2.sol >out 2>err
cmp -s w.sol w2.sol || fail "-init -runs 0" "the tree given is not written back"
"$RANVIK" -file grid.gr -init w.sol -time 1 -s 4 -save_solution w3.sol >out 2>err
[ "$(head -1 w3.sol)" -le "$(head -1 w.sol)" ] || fail "-init" "the tree given was worsened"
printf '1\n' > bad.sol
"$RANVIK" -file grid.gr -init bad.sol -time 1 >out 2>err
[ $? -eq 1 ] && grep -q "^ranvik: the tree of -init bad.sol is refused: " err || fail "-init bad" "not refused with status 1"
count=$((count + 5))

# ranvik-check reads the graph in the format -format names (by default told by
# the content), refuses a name that is not a format, and ends with status 2 and
# one line when memory runs out for the graph or the solution (the timeout only
# keeps a reader that never ends from holding the suite).
printf '2\n2\n0\n2\n' >g.sol
printf '3 2\n2\n1 3\n2\n' >g.graph
verdict=$("$CHECK" -format gr g.gr g.sol) && [ "$verdict" = "valid height 2" ] || fail "ranvik-check -format gr" "$verdict"
verdict=$("$CHECK" g.graph -format metis g.sol) && [ "$verdict" = "valid height 2" ] ||
  fail "ranvik-check -format metis" "$verdict"
"$CHECK" -format mtx g.gr g.sol >out 2>err
[ $? -eq 2 ] && [ ! -s out ] && grep -q '^g\.gr:1: missing banner' err ||
  fail "ranvik-check -format mtx on a .gr" "not status 2 with the reader's message"
"$CHECK" -format dot g.gr g.sol >out 2>err
[ $? -eq 2 ] && [ "$(head -1 err)" = "ranvik-check: option -format: 'dot' is not a format" ] ||
  fail "ranvik-check -format dot" "not status 2 naming the word"
for args in "g.gr" "-format gr g.gr" "g.gr g.sol g.sol" "g.gr g.sol -format"; do
  read -ra argv <<<"$args"
  "$CHECK" "${argv[@]}" >out 2>err
  [ $? -eq 2 ] && grep -q '^usage: ranvik-check ' err || fail "ranvik-check $args" "not status 2 with the usage line"
done
# Under an address-space limit (a sanitizer build's checker does not start under one: skipped).
if (ulimit -v 400000 && exec "$CHECK" g.gr g.sol >/dev/null 2>&1); then
  (ulimit -v 400000; timeout 300 "$CHECK" g.gr /dev/zero) >out 2>err
  [ $? -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] &&
    grep -q '^ranvik-check: not enough memory to check the solution file /dev/zero$' err ||
    fail "ranvik-check out of memory for the solution" "status not 2 with one line"
  (ulimit -v 400000; timeout 300 "$CHECK" /dev/zero g.sol) >out 2>err
  [ $? -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] && grep -q '^/dev/zero' err ||
    fail "ranvik-check out of memory for the graph" "status not 2 with one line"
else
  echo "e2e_cli: the checker under an address-space limit skipped (a sanitizer build)"
fi
count=$((count + 9))

# The option names of a listing's rows: "  -a, -b <arg>   help" gives -a and -b.
listed_names() {
  awk -F'  ' '/^  -/ { h = $2; sub(/ <.*/, "", h); n = split(h, a, ", "); for (i = 1; i <= n; i++) print a[i] }' "$1"
}
# The options of a document's table rows (| `-option ...` |), or of those of one section.
table_options() { sed -nE 's/^\| `(-[-a-zA-Z_]+).*/\1/p' "$1"; }
section_options() { sed -n "/^## $2/,/^## /p" "$1" | sed -nE 's/^\| `(-[-a-zA-Z_]+).*/\1/p'; }

"$RANVIK" --help >help.txt 2>err
"$RANVIK" --help-all >help-all.txt 2>err
listed_names help.txt >help.names
listed_names help-all.txt >help-all.names
[ -s help.names ] && [ "$(wc -l <help-all.names)" -gt "$(wc -l <help.names)" ] ||
  fail "--help-all" "no more options than --help"
# Every option of the README's tables is in --help itself, not only in --help-all.
for option in $(table_options "$SRC/README.md"); do
  grep -qxF -- "$option" help.names || fail "--help" "the README's option $option is not in the listing"
done
# Every option of --help-all is in docs/options.md, and every option there is in --help-all;
# the ablation section's are the ones --help leaves out.
for option in $(cat help-all.names); do
  grep -qE -- "\`$option[ \`]" "$SRC/docs/options.md" || fail "docs/options.md" "$option of --help-all is missing"
done
ablation=$(section_options "$SRC/docs/options.md" Ablation)
for option in $(table_options "$SRC/docs/options.md"); do
  grep -qxF -- "$option" help-all.names || fail "docs/options.md" "$option is not in --help-all"
  if grep -qxF -- "$option" <<<"$ablation"; then
    ! grep -qxF -- "$option" help.names || fail "--help" "the ablation switch $option is in the listing"
  else
    grep -qxF -- "$option" help.names || fail "--help" "$option of docs/options.md is not in the listing"
  fi
done
count=$((count + 3))

[ "$failures" -eq 0 ] || { echo "$failures failure(s) in $((count + 6)) checks" >&2; exit 1; }
echo "e2e_cli: $((count + 6)) checks passed"
