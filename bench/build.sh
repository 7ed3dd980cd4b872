#!/usr/bin/env bash
# Builds pairhunt for the whole-run scripts (Release, in build/, with any
# CMake options given) and prints the binary's absolute path; with
# PAIRHUNT=BIN set, builds nothing and prints BIN's.
#   bin=$(bench/build.sh [CMAKE_OPTION...])
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${PAIRHUNT:-}" ]; then
    realpath "$PAIRHUNT"
    exit 0
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build build -j2 >/dev/null
echo "$PWD/build/pairhunt"
