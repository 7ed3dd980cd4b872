#!/usr/bin/env bash
# Runs the Snakemake workflow on the shipped examples, 3 x 2 parts, and
# compares its merged output with a single run: the default report with
# --top 1 and 2, tsv with a header (hits.tsv) and blast6 (hits.b6). Checks
# that the part jobs' logs keep pairhunt's warnings, that --reciprocal
# merges both ways' parts into the single run's pairs, and that --gapped
# with target parts, --reciprocal with top 2 and a genome under the output
# folder are refused before anything runs. Skipped (77) when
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
cmp "$tmp/single_tsv" "$tmp/tsv/hits.tsv"
run b6 'extra=["--format=blast6", "--top", "2", "--evalue", "any"]'
"$bin" "$a" "$b" 20 --format blast6 --top 2 --evalue any > "$tmp/single_b6"
cmp "$tmp/single_b6" "$tmp/b6/hits.b6"

# Gapped runs: candidates split the first genome only, all splits both.
run gapped parts=3 target_parts=1 'extra=["--gapped", "--format", "tsv", "--evalue", "any"]'
"$bin" "$a" "$b" 20 --gapped --format tsv --evalue any > "$tmp/single_gapped"
cmp "$tmp/single_gapped" "$tmp/gapped/hits.tsv"
run gapped_all 'extra=["--gapped=all", "--top", "2"]' top=2
"$bin" "$a" "$b" 20 --gapped=all --top 2 > "$tmp/single_gapped_all"
cmp "$tmp/single_gapped_all" "$tmp/gapped_all/report.txt"
if snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet \
    --config first="$a" second="$b" parts=2 target_parts=2 pairhunt="$bin" out="$tmp/gapped_tp" 'extra=["--gapped"]' \
    >"$tmp/log" 2>&1; then
    echo "--gapped with target parts was not refused"; exit 1
fi
grep -q "cannot be combined with target_parts=2" "$tmp/log" || { cat "$tmp/log"; exit 1; }

# Warnings reach the job logs: a file that looks like wrapped FASTA warns.
awk '/^>/ { print; next } { while (length($0) > 60) { print substr($0, 1, 60); $0 = substr($0, 61) } print }' \
    "$a" > "$tmp/wrapped.txt"
snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet \
    --config first="$tmp/wrapped.txt" second="$b" mld=20 parts=2 target_parts=1 pairhunt="$bin" out="$tmp/warn" \
    >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
grep -q "looks like FASTA with wrapped lines" "$tmp/warn/logs/part_1_1.log" || { cat "$tmp/warn/logs/part_1_1.log"; exit 1; }

# --reciprocal: both ways' parts, merged into the single run's pairs.
run recip 'extra=["--reciprocal", "--format", "tsv", "--evalue", "1e-3", "--id", "30"]'
"$bin" "$a" "$b" 20 --reciprocal --format tsv --evalue 1e-3 --id 30 > "$tmp/single_recip"
[ "$(wc -l < "$tmp/single_recip")" -gt 1 ]
cmp "$tmp/single_recip" "$tmp/recip/hits.tsv"
[ "$(ls "$tmp/recip/back_parts" | wc -l)" -eq 6 ]
run recip_gapped parts=2 target_parts=1 'extra=["--reciprocal", "--gapped"]'
"$bin" "$a" "$b" 20 --reciprocal --gapped > "$tmp/single_recip_gapped"
cmp "$tmp/single_recip_gapped" "$tmp/recip_gapped/report.txt"
if snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet \
    --config first="$a" second="$b" top=2 pairhunt="$bin" out="$tmp/recip_top" 'extra=["--reciprocal"]' \
    >"$tmp/log" 2>&1; then
    echo "--reciprocal with top=2 was not refused"; exit 1
fi
grep -q "cannot be combined with top=2" "$tmp/log" || { cat "$tmp/log"; exit 1; }
[ ! -e "$tmp/recip_top/parts" ]

# A dry run writes nothing.
snakemake --snakefile "$src/workflow/Snakefile" --directory "$tmp" --cores 2 --quiet -n \
    --config first="$a" second="$b" pairhunt="$bin" out="$tmp/dry" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
[ ! -e "$tmp/dry" ] || { echo "a dry run made $tmp/dry"; exit 1; }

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
echo "workflow: 3 x 2 parts merged give the single run's report, tsv and blast6, and its reciprocal pairs;" \
     "warnings reach the logs; impossible settings and a genome under out are refused"
