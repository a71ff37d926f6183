#!/usr/bin/env bash
# Black-box tests that ranvik never destroys its input or a previous solution,
# reports every failed write, and prints hostile input safely.
# Usage: e2e_data_safety.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

RANVIK=$(realpath "$1")
CHECK=$(realpath "$2")
SRC=$(realpath "$3")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1

USAGE='Usage :: ./ranvik [-file <file name>] [-greedy] [-separe] [-runs <nb runs>] [-s <number>] [-trace] \[-save_solution <file name>] [-no_solution] [-no_improve] [-no_pullup] [-no_swaps]\[-sep_runs <nb runs>] [-max_time_sep <duration>] [-flushes <nb flushes>] \[-per_choice_AB <per>] [-per_chrand_C <per>] \[-ratios <min> <max>] [-threshold <per>] [-eval <mode>] \[-greedy] [-separe]'
Y40=yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy

# Fresh files for every case, and a copy of each in orig/ to compare with after the run.
setup() {
  rm -rf work && mkdir -p work/orig work/adir && cd work || exit 1
  printf 'p tdp 3 2\n1 2\n2 3\n' >g.gr
  ln g.gr hard.gr
  ln -s g.gr soft.gr
  printf 'p tdp 0 0\n' >empty.gr
  printf 'p tdp 3 2\n1 2\n2 9\n' >bad.gr
  printf 'p tdp 3 2\n1 \033[2J\n' >ctl.gr
  printf 'p tdp 3 2\n1 2\0x\n' >nul.gr
  { printf 'p tdp 3 1\n1 '; head -c 1000000 /dev/zero | tr '\0' y; printf '\n'; } >big.gr
  printf 'p tdp 9223372036854775808 1\n' >huge.gr
  cp "$SRC/examples/grid6x6.gr" grid.gr
  # A previous solution, longer than any that the cases write.
  seq 1 2000 >prev.sol
  # A tree of g.gr for -init, and another name of it.
  printf '2\n2\n0\n2\n' >tree.sol
  ln tree.sol tree-hard.sol
  cp g.gr prev.sol tree.sol orig/
}

# fail and trim
source "$SRC/tests/table_cases.sh"

# One case per line: name | exit status | stdin file (- for none) | stdout | stderr | files | arguments
# stdout: full or closed (standard output is /dev/full or closed; not checked), any, empty,
#   open:NAME (the open message, then the usage text), usage, h:H (one summary line with h=H),
#   line:REGEX (some line matches);
# stderr: empty, any, line:TEXT (exactly that one line), lines:N (N lines);
# files: FILE=same (byte for byte as before the run), FILE=empty, FILE=text:WORD (exactly the
#   line WORD), FILE=valid@GRAPH (a solution of GRAPH that the checker accepts, of the summary's
#   height when there is a summary line), FILE=order@N (vertices 1 to N, each on a line once).
CASES=$(cat <<'EOF'
solution names the input          | 1 | -    | empty | line:ranvik: refusing to write the solution to 'g.gr': it is the input file 'g.gr' | g.gr=same | -file g.gr -save_solution g.gr -time 1
solution named before the input   | 1 | -    | empty | line:ranvik: refusing to write the solution to 'g.gr': it is the input file 'g.gr' | g.gr=same | -save_solution g.gr -file g.gr -time 1
input through a symbolic link     | 1 | -    | empty | line:ranvik: refusing to write the solution to 'g.gr': it is the input file 'soft.gr' | g.gr=same | -file soft.gr -save_solution g.gr
solution through a symbolic link  | 1 | -    | empty | line:ranvik: refusing to write the solution to 'soft.gr': it is the input file 'g.gr' | g.gr=same | -file g.gr -save_solution soft.gr
solution a hard link of the input | 1 | -    | empty | line:ranvik: refusing to write the solution to 'hard.gr': it is the input file 'g.gr' | g.gr=same | -file g.gr -save_solution hard.gr
solution names standard input     | 1 | g.gr | empty | line:ranvik: refusing to write the solution to 'g.gr': it is the input read on standard input | g.gr=same | -save_solution g.gr
standard input, -no_solution      | 1 | g.gr | empty | line:ranvik: refusing to write the solution to 'hard.gr': it is the input read on standard input | g.gr=same | -save_solution hard.gr -no_solution
order names the input             | 1 | -    | empty | line:ranvik: refusing to write the ordering of -save_order to 'g.gr': it is the input file 'g.gr' | g.gr=same | -file g.gr -save_order g.gr -runs 2
drawing through a symbolic link   | 1 | -    | empty | line:ranvik: refusing to write the drawing of -save_dot to 'g.gr': it is the input file 'soft.gr' | g.gr=same | -file soft.gr -save_dot g.gr -runs 2
order names standard input        | 1 | g.gr | empty | line:ranvik: refusing to write the ordering of -save_order to 'hard.gr': it is the input read on standard input | g.gr=same | -save_order hard.gr -runs 2
solution and order in one file    | 1 | -    | empty | line:ranvik: refusing to write the ordering of -save_order to 'prev.sol': it is also the file of -save_solution 'prev.sol' | prev.sol=same | -file g.gr -save_solution prev.sol -save_order prev.sol -runs 2
solution and drawing in one file  | 1 | -    | empty | line:ranvik: refusing to write the drawing of -save_dot to 'prev.sol': it is also the file of -save_solution 'prev.sol' | prev.sol=same | -file g.gr -save_dot prev.sol -save_solution prev.sol -runs 2
order and drawing in one file     | 1 | -    | empty | line:ranvik: refusing to write the drawing of -save_dot to 'prev.sol': it is also the file of -save_order 'prev.sol' | prev.sol=same | -file g.gr -save_order prev.sol -save_dot prev.sol -runs 2
two outputs on standard output    | 1 | -    | empty | line:ranvik: refusing to write the drawing of -save_dot to '-': it is standard output, already taken by -save_order '/dev/stdout' | | -file g.gr -save_order /dev/stdout -save_dot - -runs 2
-init tree emptied by -no_solution | 1 | -   | empty | line:ranvik: refusing to empty 'tree.sol' for -save_solution with -no_solution: it is the tree of -init 'tree.sol' | tree.sol=same | -file g.gr -init tree.sol -save_solution tree.sol -no_solution -runs 2
-init tree replaced by the order  | 1 | -    | empty | line:ranvik: refusing to write the ordering of -save_order to 'tree.sol': it is the tree of -init 'tree.sol' | tree.sol=same | -file g.gr -init tree.sol -save_order tree.sol -runs 2
-init tree linked to the drawing  | 1 | -    | empty | line:ranvik: refusing to write the drawing of -save_dot to 'tree-hard.sol': it is the tree of -init 'tree.sol' | tree.sol=same | -file g.gr -init tree.sol -save_dot tree-hard.sol -runs 2
-init tree improved in place      | 0 | -    | h:2   | empty | tree.sol=valid@g.gr | -file g.gr -init tree.sol -save_solution tree.sol -runs 2
order kept on a bad command line  | 2 | -    | usage | any   | prev.sol=same | -file g.gr -save_order prev.sol -tme 30
drawing kept on malformed input   | 1 | -    | empty | line:bad.gr:3: vertex 9 out of range 1..3 | prev.sol=same | -save_dot prev.sol -file bad.gr
order kept when no tree is found  | 0 | -    | line:^g\.gr 3 2   runs=0/0  | line:ranvik: no tree was found | prev.sol=same | -file g.gr -runs 0 -save_order prev.sol
order replaces the whole file     | 0 | -    | h:2   | empty | prev.sol=order@3 | -file g.gr -save_order prev.sol -runs 2
order on a full device            | 1 | -    | full  | lines:2 | | -file g.gr -save_order - -runs 2
order on a closed output          | 1 | -    | closed | lines:2 | | -file g.gr -save_order - -runs 2
typo after the solution           | 2 | -    | usage | any   | prev.sol=same | -file g.gr -save_solution prev.sol -tme 30
non-numeric argument              | 2 | -    | usage | any   | prev.sol=same | -save_solution prev.sol -file g.gr -time x
input that cannot be opened       | 1 | -    | open:nowhere.gr | any | prev.sol=same | -save_solution prev.sol -file nowhere.gr
directory as input                | 1 | -    | open:adir | line:ranvik: cannot open 'adir' for reading | prev.sol=same | -save_solution prev.sol -file adir
malformed input                   | 1 | -    | empty | line:bad.gr:3: vertex 9 out of range 1..3 | prev.sol=same | -save_solution prev.sol -file bad.gr
malformed standard input          | 1 | bad.gr | empty | line:<stdin>:3: vertex 9 out of range 1..3 | prev.sol=same | -save_solution prev.sol
-no_solution empties the file     | 0 | -    | h:2   | empty | prev.sol=empty g.gr=same | -file g.gr -save_solution prev.sol -no_solution -runs 2
a run replaces the whole file     | 0 | -    | h:2   | empty | prev.sol=valid@g.gr g.gr=same | -file g.gr -save_solution prev.sol -runs 2
solution on a full device         | 1 | -    | h:2   | line:ranvik: error writing /dev/full: No space left on device | g.gr=same | -file g.gr -save_solution /dev/full -runs 2
summary on a full device          | 1 | -    | full  | line:ranvik: error writing standard output: No space left on device | prev.sol=valid@g.gr | -file g.gr -save_solution prev.sol -runs 2
summary on a closed output        | 1 | -    | closed | line:ranvik: error writing standard output: Bad file descriptor | prev.sol=valid@g.gr | -file g.gr -save_solution prev.sol -runs 2
both on full devices              | 1 | -    | full  | lines:2 | g.gr=same | -file g.gr -save_solution /dev/full -runs 2 -greedy
help                              | 0 | -    | line:^  --help, -help, -h  | empty | | -runs 5 --help -bogus
help on a full device             | 1 | -    | full  | line:ranvik: error writing standard output: No space left on device | | -h
empty graph                       | 0 | -    | h:0   | empty | prev.sol=text:0 prev.sol=valid@empty.gr | -file empty.gr -save_solution prev.sol -runs 3
empty graph, no run               | 0 | -    | h:0   | empty | prev.sol=valid@empty.gr | -hybrid -runs 0 -file empty.gr -save_solution prev.sol
control byte in a token           | 1 | -    | empty | line:ctl.gr:2: '\x1b[2J' is not a vertex number | | -file ctl.gr
NUL in a token                    | 1 | -    | empty | line:nul.gr:2: '2\x00x' is not a vertex number | | -file nul.gr
token of a megabyte               | 1 | -    | empty | line:big.gr:2: 'Y40...' is not a vertex number | | -file big.gr
vertex count beyond int           | 1 | -    | empty | line:huge.gr:1: vertex count 9223372036854775808 out of range 0..2147483647 | | -file huge.gr
option value beyond int           | 2 | -    | usage | line:ranvik: option -runs: '2147483648' out of range -2147483648..2147483647 | | -file g.gr -runs 2147483648
hybrid with -time 0 starts no run | 0 | -    | line:^grid\.gr 36 60   runs=0/0  | line:ranvik: no tree was found | prev.sol=text:37 | -hybrid -time 0 -file grid.gr -save_solution prev.sol
EOF
)

check_file() {
  local name=$1 what=$2 file=${2%%=*} kind=${2#*=}
  case "$kind" in
    same) cmp -s "$file" "orig/$file" || fail "$name" "$file changed" ;;
    empty) [ -f "$file" ] && [ ! -s "$file" ] || fail "$name" "$file is not empty" ;;
    text:*) [ "$(cat "$file")" = "${kind#text:}" ] && [ "$(wc -l <"$file")" -eq 1 ] ||
      fail "$name" "$file is not the line '${kind#text:}'" ;;
    valid@*)
      local verdict h
      verdict=$("$CHECK" "${kind#valid@}" "$file")
      h=$(sed -nE 's/.*   h=([0-9]+)    .*/\1/p' out 2>/dev/null)
      [[ "$verdict" == "valid height "* ]] && { [ -z "$h" ] || [ "$verdict" = "valid height $h" ]; } ||
        fail "$name" "$file: checker says '$verdict' (summary h='$h')" ;;
    order@*) [ "$(sort -n "$file" | tr '\n' ' ')" = "$(seq 1 "${kind#order@}" | tr '\n' ' ')" ] ||
      fail "$name" "$file is not an ordering of 1..${kind#order@}" ;;
    *) fail "$name" "bad file check $what" ;;
  esac
}

run_case() {
  local name=$1 status=$2 input=$3 outcheck=$4 errcheck=$5 files=$6
  shift 6
  [ "$input" = - ] && input=/dev/null
  rm -f out
  case "$outcheck" in
    full) "$RANVIK" "$@" >/dev/full 2>err <"$input" ;;
    closed) "$RANVIK" "$@" >&- 2>err <"$input" ;;
    *) "$RANVIK" "$@" >out 2>err <"$input" ;;
  esac
  local got=$?
  [ "$got" -eq "$status" ] || { fail "$name" "exit status $got, expected $status"; return; }

  case "$outcheck" in
    full | closed | any) ;;
    empty) [ ! -s out ] || fail "$name" "stdout not empty" ;;
    usage) printf '%s\n' "$USAGE" | cmp -s - out || fail "$name" "stdout is not exactly the usage text" ;;
    open:*) printf 'unable to open file %s\n%s\n' "${outcheck#open:}" "$USAGE" | cmp -s - out ||
      fail "$name" "stdout is not the open message and the usage text" ;;
    h:*) [ "$(wc -l <out)" -eq 1 ] && grep -Eq -- "   h=${outcheck#h:}    " out ||
      fail "$name" "stdout is not one summary line with h=${outcheck#h:}" ;;
    line:*) grep -Eq -- "${outcheck#line:}" out || fail "$name" "no stdout line matches ${outcheck#line:}" ;;
  esac

  local lines expected
  lines=$(wc -l <err)
  case "$errcheck" in
    any) ;;
    empty) [ ! -s err ] || fail "$name" "stderr not empty" ;;
    lines:*) [ "$lines" -eq "${errcheck#lines:}" ] || fail "$name" "stderr has $lines lines" ;;
    line:*) expected=${errcheck#line:}
      expected=${expected//Y40/$Y40}
      [ "$(cat err)" = "$expected" ] && [ "$lines" -eq 1 ] || fail "$name" "stderr is not exactly '$expected'" ;;
  esac

  local filecheck
  for filecheck in $files; do check_file "$name" "$filecheck"; done
}


count=0
while IFS='|' read -r name status input outcheck errcheck files args; do
  read -ra argv <<<"$args"
  name=$(trim "$name")
  if [ ! -w /dev/full ] && [[ "$args $outcheck" == *full* ]]; then
    echo "skipped [$name]: no /dev/full"
    continue
  fi
  setup
  run_case "$name" "$(trim "$status")" "$(trim "$input")" "$(trim "$outcheck")" "$(trim "$errcheck")" \
    "$(trim "$files")" "${argv[@]+"${argv[@]}"}"
  cd "$TMP" || exit 1
  count=$((count + 1))
done <<<"$CASES"

# A control byte in a command-line word is escaped in the message.
setup
"$RANVIK" -file g.gr -time $'9\033[2J' >out 2>err
[ $? -eq 2 ] && [ "$(cat err)" = "ranvik: option -time: '9\\x1b[2J' is not a number" ] ||
  fail "control byte on the command line" "not status 2 with the escaped word"
cd "$TMP" || exit 1

# A solution file that is standard output itself, by /dev/stdout or by the name
# standard output was redirected to: written as with -save_solution -, the tree
# alone on standard output and the summary line on standard error (through two
# streams they would overwrite each other in the file).
for target in /dev/stdout out; do
  setup
  "$RANVIK" -file grid.gr -runs 3 -s 1 -save_solution "$target" >out 2>err
  status=$?
  verdict=$("$CHECK" grid.gr out)
  h=$(sed -nE 's/^grid\.gr 36 60   .*   h=([0-9]+)    .*/\1/p' err)
  [ "$status" -eq 0 ] && [ -n "$h" ] && [ "$verdict" = "valid height $h" ] && [ "$(wc -l <err)" -eq 1 ] ||
    fail "solution to $target, standard output redirected to it" "status $status, summary h='$h', checker: $verdict"
  cd "$TMP" || exit 1
done

# The ordering and the drawing on standard output, by - or by /dev/stdout,
# beside a solution file: the summary line goes to standard error.
setup
"$RANVIK" -file grid.gr -runs 3 -s 1 -save_order - -save_solution s.sol >out 2>err
status=$?
h=$(sed -nE 's/^grid\.gr 36 60   .*   h=([0-9]+)    .*/\1/p' err)
[ "$status" -eq 0 ] && [ -n "$h" ] && [ "$(wc -l <err)" -eq 1 ] && [ "$("$CHECK" grid.gr s.sol)" = "valid height $h" ] &&
  [ "$(sort -n out | tr '\n' ' ')" = "$(seq 1 36 | tr '\n' ' ')" ] ||
  fail "-save_order -" "status $status, summary h='$h', not the ordering alone on standard output"
cd "$TMP" || exit 1
setup
"$RANVIK" -file grid.gr -runs 3 -s 1 -save_dot /dev/stdout >out 2>err
status=$?
[ "$status" -eq 0 ] && [ "$(head -1 out)" = "digraph elimination_tree {" ] && [ "$(tail -1 out)" = "}" ] &&
  [ "$(grep -c -- '->' out)" -eq 35 ] && [ "$(wc -l <err)" -eq 1 ] && grep -q '^grid\.gr 36 60   runs=' err ||
  fail "-save_dot /dev/stdout" "status $status, not the drawing alone on standard output"
cd "$TMP" || exit 1

# The file name of the summary line is escaped as in the messages: a newline or
# an escape sequence in it neither splits the line nor reaches the terminal.
setup
cp g.gr $'new\nline\033[2J.gr'
"$RANVIK" -file $'new\nline\033[2J.gr' -runs 2 >out 2>err
[ $? -eq 0 ] && [ "$(wc -l <out)" -eq 1 ] && grep -q '^new\\x0aline\\x1b\[2J\.gr 3 2   runs=' out ||
  fail "control bytes in the file name" "the summary line does not start with the escaped name"
cd "$TMP" || exit 1

[ "$failures" -eq 0 ] || { echo "$failures failure(s) in $((count + 6)) cases" >&2; exit 1; }
echo "e2e_data_safety: $((count + 6)) cases passed"
