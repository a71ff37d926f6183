#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing ranvik needs and the
# machine lacks: cmake, make, g++, python3, GoogleTest, zlib (gzip-compressed
# graphs), METIS (nested dissection orderings; the build works without it), and
# for the Python module, built for /usr/bin/python3: its headers, pybind11,
# numpy, scipy, networkx, pytest and matplotlib (its examples), tqdm and Dask's
# distributed (the batch runner's progress bar and cluster); setuptools, wheel,
# build, venv and pip (pip install of the package, its wheel); pkg-config (the
# check of the installed ranvik.pc); with --fuzz also
# clang and its fuzzing runtime (--plot, once for matplotlib, is still accepted).
# Does nothing when all is there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
[ -x /usr/bin/python3 ] || missing+=(python3)
for package in libgtest-dev zlib1g-dev libmetis-dev python3-dev pybind11-dev python3-pybind11 python3-numpy \
  python3-scipy python3-networkx python3-pytest python3-matplotlib python3-tqdm python3-distributed \
  python3-setuptools python3-wheel python3-build python3-venv python3-pip pkg-config; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
for option in "$@"; do
  case "$option" in
    --fuzz)
      command -v clang++ >/dev/null || missing+=(clang)
      dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || missing+=(libclang-rt-14-dev)
      ;;
    --plot)
      ;;
  esac
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
  echo "== installing ${missing[*]}"
  $sudo apt-get update -q </dev/null
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
