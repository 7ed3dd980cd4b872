#!/usr/bin/env bash
# Fails when a kernel object defines any external code but its one kernel
# function: an inline function or template built for the object's
# instruction set could otherwise be the copy the linker keeps for every
# caller, on CPUs that lack that instruction set. (Data such as the type
# records a sanitizer adds does not matter.)
#   tests/kernel_symbols.sh NM OBJECT...
set -euo pipefail
nm=$1
shift
status=0
for object in "$@"; do
    symbols=$("$nm" --defined-only --extern-only "$object" | awk '$2 == "T" || $2 == "W" {print $3}' |
              grep -v '^__odr_asan\|^__asan\|^__ubsan\|^__sancov' || true)
    if [ "$(printf '%s\n' "$symbols" | grep -c .)" -ne 1 ]; then
        echo "$object exports more than its kernel:"
        printf '%s\n' "$symbols" | c++filt
        status=1
    fi
done
exit $status
