#!/usr/bin/env bash
# Fails when a kernel object defines any external code but its own level's
# functions (named for the level, as the file is: kernel_avx2.cpp's end in
# _avx2): an inline function or template built for the object's
# instruction set could otherwise be the copy the linker keeps for every
# caller, on CPUs that lack that instruction set. (Data such as the type
# records a sanitizer adds does not matter.)
#   tests/kernel_symbols.sh NM OBJECT...
set -euo pipefail
nm=$1
shift
status=0
for object in "$@"; do
    level=$(basename "$object" | sed 's/\.cpp\..*//; s/.*_//')
    symbols=$("$nm" --defined-only --extern-only "$object" | awk '$2 == "T" || $2 == "W" {print $3}' |
              grep -v '^__odr_asan\|^__asan\|^__ubsan\|^__sancov' | c++filt || true)
    others=$(printf '%s\n' "$symbols" | grep . | grep -v "_${level}(" || true)
    if [ -z "$symbols" ] || [ -n "$others" ]; then
        echo "$object (level $level) exports what is not its level's own:"
        printf '%s\n' "${others:-(nothing at all)}"
        status=1
    fi
done
exit $status
