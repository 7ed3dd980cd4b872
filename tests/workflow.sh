#!/usr/bin/env bash
# Runs the Snakemake workflow on the shipped examples, 3 x 2 parts, and
# compares its merged report with a single run: the default report with
# --top 1 and 2, and tsv with a header. Checks that a genome under the
# output folder is refused before anything runs. Skipped (77) when
# snakemake is missing, unless PAIRHUNT_REQUIRE_ALL is set.
#   tests/workflow.sh SOURCE_DIR PAIRHUNT_BINARY
set -euo pipefail
src=$1
bin=$2
if ! command -v snakemake >/dev/null 2>&1; then
    echo "snakemake is not installed (scripts/install-deps --workflow)"
    [ -n "${PAIRHUNT_REQUIRE_ALL:-}" ] && exit 1
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
a=$src/examples/genome_a.txt
b=$src/examples/genome_b.txt
run() {  # run OUT EXTRA_CONFIG...
    local out=$1; shift
    snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet \
        --config first="$a" second="$b" mld=20 parts=3 target_parts=2 pairhunt="$bin" out="$tmp/$out" "$@" \
        >"$tmp/log" 2>&1 || { cat "$tmp/log"; return 1; }
}
for top in 1 2; do
    run out$top top=$top
    "$bin" "$a" "$b" 20 --top $top > "$tmp/single$top"
    cmp "$tmp/single$top" "$tmp/out$top/report.txt"
    [ "$(ls "$tmp/out$top/parts" | wc -l)" -eq 6 ]
done
run tsv 'extra=["--format", "tsv", "--header"]'
"$bin" "$a" "$b" 20 --format tsv --header > "$tmp/single_tsv"
cmp "$tmp/single_tsv" "$tmp/tsv/report.txt"

# A genome under out is refused before any job runs, and left as it was.
mkdir -p "$tmp/guarded"
cp "$a" "$tmp/guarded/genome.txt"
if snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet \
    --config first="$tmp/guarded/genome.txt" second="$b" pairhunt="$bin" out="$tmp/guarded" >"$tmp/log" 2>&1; then
    echo "a genome under out was not refused"; exit 1
fi
grep -q "lies under out=" "$tmp/log" || { cat "$tmp/log"; exit 1; }
cmp "$a" "$tmp/guarded/genome.txt"
[ ! -e "$tmp/guarded/parts" ]
echo "workflow: 3 x 2 parts merged give the single run's report; a genome under out is refused"
