#!/usr/bin/env bash
# Whether E-values mean what they say, on searches where no hit is real:
# the benchmark's 500 queries against its 20,000 proteins with every
# sequence reversed, and with every sequence's letters shuffled (a fixed
# seed). For each of pairhunt's modes, and DIAMOND's for context, it
# prints the queries whose best hit has an E-value at or below 1e-3, 0.1
# and 10, against the number expected (queries x (1 - exp(-E))), and the
# hits at E <= 0.1 with --top 100 (-k 100) against queries x 0.1.
#   bench/calibrate.sh [DATA_DIR] [-- PAIRHUNT_OPTION...]   (default: bench-data)
# Options after -- go to every gapped pairhunt run (say --masking none).
# PAIRHUNT=BIN runs that binary instead of building one.
# Needs: scripts/install-deps --bench.
set -euo pipefail
cd "$(dirname "$0")/.."
data=bench-data
if [ $# -gt 0 ] && [ "$1" != -- ]; then data=$1; shift; fi
[ $# -gt 0 ] && [ "$1" = -- ] && shift
extra=("$@")
command -v diamond >/dev/null || { echo "diamond is missing: scripts/install-deps --bench" >&2; exit 1; }
bench/get-data.sh "$data"
bin=$(bench/build.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
queries=$data/QUERY.fasta
count=$(grep -c '>' "$queries")

# The decoy databases: each record's sequence reversed, or its letters
# shuffled (Python's random with seed 1, record by record).
bench/decoys.py reversed "$data/DB.fasta" "$work/reversed.fasta"
bench/decoys.py shuffled "$data/DB.fasta" "$work/shuffled.fasta" 1

# false_best HITS E: queries whose first hit in HITS (blast6) has E <= E.
false_best() { awk -F'\t' -v e="$2" '!($1 in seen) { seen[$1] = 1; if ($11 + 0 <= e + 0) n++ } END { print n + 0 }' "$1"; }
# false_hits HITS E: hits of HITS with E <= E.
false_hits() { awk -F'\t' -v e="$2" '$11 + 0 <= e + 0 { n++ } END { print n + 0 }' "$1"; }
expected() { awk -v q="$count" -v e="$1" 'BEGIN { x = q * (1 - exp(-e)); printf(x < 10 ? "%.1f" : "%.0f", x) }'; }

for decoy in reversed shuffled; do
    db=$work/$decoy.fasta
    diamond makedb --in "$db" -d "$work/$decoy" --quiet
    echo "$decoy database: $count queries, no real hit"
    printf '  %-28s %12s %12s %12s %22s\n' run "E<=1e-3" "E<=0.1" "E<=10" "top 100: hits E<=0.1"
    printf '  %-28s %12s %12s %12s %22s\n' expected "$(expected 1e-3)" "$(expected 0.1)" "$(expected 10)" \
        "$(awk -v q="$count" 'BEGIN { print q * 0.1 }')"
    for mode in ungapped --gapped --gapped=all; do
        args=(--fasta --format blast6 --quiet)
        [ "$mode" = ungapped ] || args+=("$mode" "${extra[@]}")
        row=()
        for e in 1e-3 0.1 10; do
            "$bin" "$queries" "$db" 100 "${args[@]}" --evalue "$e" -o "$work/hits"
            row+=("$(false_best "$work/hits" "$e")")
        done
        "$bin" "$queries" "$db" 100 "${args[@]}" --evalue 0.1 --top 100 -o "$work/hits"
        printf '  %-28s %12s %12s %12s %22s\n' "pairhunt $mode" "${row[@]}" "$(false_hits "$work/hits" 0.1)"
    done
    for mode in default --sensitive; do
        row=()
        for e in 1e-3 0.1 10; do
            # shellcheck disable=SC2046
            diamond blastp -q "$queries" -d "$work/$decoy" $([ "$mode" = default ] || echo "$mode") -k 1 \
                --evalue "$e" -o "$work/hits" --quiet
            row+=("$(false_best "$work/hits" "$e")")
        done
        # shellcheck disable=SC2046
        diamond blastp -q "$queries" -d "$work/$decoy" $([ "$mode" = default ] || echo "$mode") -k 100 \
            --evalue 0.1 -o "$work/hits" --quiet
        printf '  %-28s %12s %12s %12s %22s\n' "DIAMOND $mode" "${row[@]}" "$(false_hits "$work/hits" 0.1)"
    done
done
