#!/usr/bin/env bash
# Runs every fuzz harness for SECONDS each, starting from its seed corpus
# (copied: the corpus in the tree is never written), and fails on the first
# crash, leak, sanitizer report or hang, keeping the input that caused it.
#   fuzz/run.sh BUILD_DIR [SECONDS]      (BUILD_DIR configured with -DPAIRHUNT_FUZZ=ON)
set -euo pipefail
build=$1
seconds=${2:-60}
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for harness in reader kernels options merge gapped; do
    mkdir -p "$work/$harness"
    cp "$src/corpus/$harness/"* "$work/$harness/"
    echo "fuzz_$harness: ${seconds} s"
    if ! "$build/fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$work/crash-$harness-" "$work/$harness" >"$work/$harness.log" 2>&1; then
        tail -n 60 "$work/$harness.log"
        for crash in "$work"/crash-"$harness"-*; do
            [ -e "$crash" ] || continue
            echo "input that failed ($crash), as hex:"
            od -A x -t x1z "$crash" | head -n 40
            mkdir -p "${FUZZ_ARTIFACTS:-$build/fuzz-artifacts}"
            cp "$crash" "${FUZZ_ARTIFACTS:-$build/fuzz-artifacts}/"
        done
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$harness.log" | tr '\n' ' '
        echo
    fi
done
exit $status
