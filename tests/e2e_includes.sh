#!/usr/bin/env bash
# End to end: tools/check_includes.py passes the checkout, and fails a tree
# with an include up the layer order of docs/architecture.md, an include cycle,
# or a folder of src/ that the order lacks.
# Usage: e2e_includes.sh RANVIK RANVIK_CHECK SOURCE_DIR
set -uo pipefail

SRC=$(realpath "$3")
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1
source "$SRC/tests/table_cases.sh"
check() { /usr/bin/python3 "$SRC/tools/check_includes.py" "$@" >out 2>err; }

check "$SRC" || fail "checkout" "the checkout's includes were refused"

# A small tree under the checkout's own layer list: run/ below core/, a module
# of each, run/ including core/ as it may.
tree() {
  rm -rf t && mkdir -p t/docs t/src/core t/src/run t/src/construct &&
    cp "$SRC/docs/architecture.md" t/docs/ &&
    printf '#pragma once\n' >t/src/core/clock.h &&
    printf '#pragma once\n#include "core/clock.h"\n' >t/src/run/search.h &&
    printf '#include "construct/greedy.h"\n' >t/src/construct/greedy.cpp &&
    printf '#pragma once\n#include "core/clock.h"\n' >t/src/construct/greedy.h
}
tree && { check t || fail "downward" "includes down the layer order were refused"; }

# Each case: what the tree gets, and the line the check must print.
while IFS='|' read -r name edit expected; do
  name=$(trim "$name")
  tree && eval "$(trim "$edit")"
  if check t; then
    fail "$name" "accepted"
  elif ! grep -qF -- "$(trim "$expected")" out; then
    fail "$name" "no line '$(trim "$expected")'"
  fi
done <<'CASES'
upward from core      | printf '#include "run/search.h"\n' >>t/src/core/clock.h                 | upward include: core/clock (core/) includes run/search (run/, a layer below it)
upward from construct | printf '#include "run/search.h"\n' >>t/src/construct/greedy.h         | upward include: construct/greedy (construct/) includes run/search
cycle in a layer      | printf '#include "run/runloop.h"\n' >>t/src/run/search.h && printf '#include "run/search.h"\n' >t/src/run/runloop.h | include cycle between modules: run/runloop, run/search
folder not listed     | mkdir t/src/extra && printf '#pragma once\n' >t/src/extra/x.h            | layer extra/ of src/ is missing from the list
no list in the doc    | printf '# Architecture\n' >t/docs/architecture.md                          | no layer list under src/
CASES

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "e2e_includes: all checks passed"
