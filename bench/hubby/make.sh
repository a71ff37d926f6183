#!/usr/bin/env bash
# The social-network measurement set: six graphs of ranvik-gengraph's social kind,
# communities, hubs and a third of leaves, of 10,000 to 100,000 vertices, with the
# default mixing and exponent but for two. Seeded: the same files every time.
# Usage: bench/hubby/make.sh FOLDER [GENGRAPH]   (GENGRAPH default build/ranvik-gengraph)
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 FOLDER [GENGRAPH]" >&2; exit 2; }
out=$1
gen=${2:-$(dirname "$0")/../../build/ranvik-gengraph}
[ -x "$gen" ] || { echo "make.sh: $gen is not an executable (build first, or pass it)" >&2; exit 2; }
mkdir -p "$out"

while read -r name args; do
  # shellcheck disable=SC2086
  "$gen" social $args -o "$out/$name.gr"
done <<'LIST'
social10k        10000 -seed 1
social23k        23000 -seed 2
social23k-mix5   23000 -seed 3 -mix 5
social50k        50000 -seed 4
social50k-exp24  50000 -seed 5 -exp 2.4
social100k       100000 -seed 6
LIST
echo "make.sh: 6 graphs in $out"
