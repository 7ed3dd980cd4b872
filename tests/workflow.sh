#!/usr/bin/env bash
# Runs the Snakemake workflow with 3 x 2 parts on the shipped examples and
# compares its merged report with a single run. Skipped (77) when snakemake
# is missing, unless PAIRHUNT_REQUIRE_WORKFLOW is set.
#   tests/workflow.sh SOURCE_DIR PAIRHUNT_BINARY
set -euo pipefail
src=$1
bin=$2
if ! command -v snakemake >/dev/null 2>&1; then
    echo "snakemake is not installed (scripts/install-deps --workflow)"
    [ -n "${PAIRHUNT_REQUIRE_WORKFLOW:-}" ] && exit 1
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for top in 1 2; do
    snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet \
        --config first="$src/examples/genome_a.txt" second="$src/examples/genome_b.txt" mld=20 \
                 parts=3 target_parts=2 top=$top pairhunt="$bin" out="$tmp/out$top" >"$tmp/log" 2>&1 ||
        { cat "$tmp/log"; exit 1; }
    "$bin" "$src/examples/genome_a.txt" "$src/examples/genome_b.txt" 20 --top $top > "$tmp/single$top"
    cmp "$tmp/single$top" "$tmp/out$top/report.txt"
    [ "$(ls "$tmp/out$top/parts" | wc -l)" -eq 6 ]
done
echo "workflow: 3 x 2 parts merged give the single run's report"
