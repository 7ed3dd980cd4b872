#!/usr/bin/env bash
# How often each tool's best hit is the true best homolog. The gold
# standard is exhaustive Smith-Waterman, ssearch36 (Debian's fasta3):
# BLOSUM62, gaps 11 + k, the best hit with E <= 1e-3. On a sample of
# queries of two sets, the benchmark's 500 queries against its 20,000
# proteins, and A x B (A: the first 10,000 of those proteins, B: the last
# 10,000), it prints for pairhunt's modes and for DIAMOND (diamond-aligner)
# the share of queries with a gold hit whose top hit is that hit (strict;
# in brackets, counting a top hit right when its ssearch36 score ties the
# best), and the CPU seconds of the run on the sample. ssearch36's results
# are kept in DATA_DIR/recall, one file a set and sample size (they take a
# few minutes for 200 queries, an hour for the whole A x B on two cores).
# With TSV it also writes the rows there, tab-separated (set, queries, run,
# recall, tied, cpu_s), for bench/plot_recall.py.
#   bench/recall.sh [DATA_DIR] [SAMPLE] [TSV]       (defaults: bench-data, 200)
# SAMPLE 10000 takes every query: all 500 of the benchmark set, all of A.
# Needs: scripts/install-deps --bench.
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-bench-data}
sample=${2:-200}
tsv=${3:-}
[ -z "$tsv" ] || printf 'set\tqueries\trun\trecall\ttied\tcpu_s\n' > "$tsv"
for tool in ssearch36 diamond; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps --bench" >&2; exit 1; }
done
bench/get-data.sh "$data"
bin=$(bench/build.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=$data/recall
mkdir -p "$keep"

# every_nth FILE N COUNT: COUNT records of a one-line-per-sequence FASTA
# file, every N-th from the first.
every_nth() {
    awk -v n="$2" -v count="$3" '/^>/ { r++; keep = (r - 1) % n == 0 && (r - 1) / n < count } keep' "$1"
}

# cpu CMD...: runs CMD, prints its CPU seconds (user + system).
cpu() {
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
    awk '{ printf "%.1f", $1 + $2 }' "$work/time"
}

# recall GOLD HITS: the strict and tie-counting shares of GOLD's queries
# whose first hit in HITS (BLAST tabular) is GOLD's best.
recall() {
    awk -F'\t' '
        FNR == NR { if (!($1 in best) || $12 + 0 > bits[$1] + 0) { best[$1] = $2; bits[$1] = $12 }
                    k = $1 SUBSEP $2
                    if (!(k in score) || $12 + 0 > score[k] + 0) score[k] = $12
                    next }
        !($1 in seen) { seen[$1] = 1; top[$1] = $2 }
        END {
            for (q in best) {
                n++
                if (top[q] == best[q]) strict++
                if ((q SUBSEP top[q]) in score && score[q SUBSEP top[q]] + 0 >= bits[q] + 0) tied++
            }
            printf "%.3f (%.3f)", strict / n, tied / n
        }' "$1" "$2"
}

run_set() {  # run_set NAME QUERIES DB
    local name=$1 queries=$2 db=$3
    local count
    count=$(grep -c '>' "$queries")
    local gold=$keep/$name.$count.gold.m8
    if [ ! -s "$gold" ]; then
        echo "ssearch36 on $name ($count queries), once..." >&2
        /usr/bin/time -f '%U %S' -o "$gold.cpu" \
            ssearch36 -q -T 2 -s BL62 -f -11 -g -1 -E 1e-3 -b 50 -d 0 -m 8 "$queries" "$db" > "$gold.part"
        mv "$gold.part" "$gold"
    fi
    local with_gold
    with_gold=$(cut -f1 "$gold" | sort -u | wc -l)
    echo "$name: $count queries, $with_gold with a gold hit"
    printf '  %-40s %-16s %8s\n' run "top-1 recall" cpu_s
    row() {  # row LABEL HITS CPU
        local r
        r=$(recall "$gold" "$2")
        printf '  %-40s %-16s %8s\n' "$1" "$r" "$3"
        [ -z "$tsv" ] || printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$count" "$1" "${r%% *}" "$(tr -d '()' <<<"${r#* }")" "$3" >> "$tsv"
    }
    local mld t
    for mld in 100 50; do
        t=$(cpu "$bin" "$queries" "$db" "$mld" --format blast6 --evalue any -o "$work/ph")
        row "pairhunt mld $mld (ungapped)" "$work/ph" "$t"
        t=$(cpu "$bin" "$queries" "$db" "$mld" --gapped --format blast6 --evalue any -o "$work/ph")
        row "pairhunt mld $mld --gapped" "$work/ph" "$t"
        t=$(cpu "$bin" "$queries" "$db" "$mld" --gapped --candidates 50 --format blast6 --evalue any -o "$work/ph")
        row "pairhunt mld $mld --gapped --candidates 50" "$work/ph" "$t"
    done
    # What masking costs (it is on by default).
    t=$(cpu "$bin" "$queries" "$db" 100 --gapped --masking none --format blast6 --evalue any -o "$work/ph")
    row "pairhunt mld 100 --gapped --masking none" "$work/ph" "$t"
    t=$(cpu "$bin" "$queries" "$db" 100 --gapped=all --format blast6 --evalue any -o "$work/ph")
    row "pairhunt mld 100 --gapped=all" "$work/ph" "$t"
    diamond makedb --in "$db" -d "$work/db" --quiet
    local mode
    for mode in --fast "" --sensitive; do
        t=$(cpu diamond blastp -q "$queries" -d "$work/db" $mode -k 1 -p 2 -o "$work/dmd" --quiet)
        row "DIAMOND ${mode:-default}" "$work/dmd" "$t"
    done
    row "ssearch36 (the gold standard)" "$gold" "$(awk '{ printf "%.1f", $1 + $2 }' "$gold.cpu")"
}

every_nth "$data/QUERY.fasta" $((500 / sample > 0 ? 500 / sample : 1)) "$sample" > "$work/bench_q.fasta"
awk '/^>/ { r++ } r <= 10000' "$data/DB.fasta" > "$work/A.fasta"
awk '/^>/ { r++ } r > 10000' "$data/DB.fasta" > "$work/B.fasta"
every_nth "$work/A.fasta" $((10000 / sample)) "$sample" > "$work/A_q.fasta"
run_set benchmark "$work/bench_q.fasta" "$data/DB.fasta"
run_set AxB "$work/A_q.fasta" "$work/B.fasta"
