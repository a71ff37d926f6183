#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing ranvik needs and the
# machine lacks: cmake, make, g++, python3, GoogleTest, zlib (gzip-compressed
# graphs) and METIS (nested dissection orderings; the build works without it);
# with --fuzz also clang and its fuzzing runtime, with --plot also matplotlib for
# the progress plots of bench/ (never needed by the build or the tests). Does
# nothing when all is there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
command -v python3 >/dev/null || missing+=(python3)
dpkg -s libgtest-dev >/dev/null 2>&1 || missing+=(libgtest-dev)
dpkg -s zlib1g-dev >/dev/null 2>&1 || missing+=(zlib1g-dev)
dpkg -s libmetis-dev >/dev/null 2>&1 || missing+=(libmetis-dev)
for option in "$@"; do
  case "$option" in
    --fuzz)
      command -v clang++ >/dev/null || missing+=(clang)
      dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || missing+=(libclang-rt-14-dev)
      ;;
    --plot)
      dpkg -s python3-matplotlib >/dev/null 2>&1 || missing+=(python3-matplotlib)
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
