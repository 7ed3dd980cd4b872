#!/usr/bin/env bash
# How --gapped grows with whole proteomes, beside DIAMOND (diamond-aligner)
# in the same run: N x N proteins for N = 2,500, 5,000 and 10,000, the
# first N of the benchmark's 20,000 against the last N, and the 20,000
# against themselves. For each it prints pairhunt's and DIAMOND default's
# CPU seconds (user + system) and peak memory, best hit of each query in
# BLAST's tabular format on every CPU, and pairhunt's CPU over DIAMOND's.
# DIAMOND's time includes making its database, which a one-off comparison
# of two proteomes needs as pairhunt needs its word index.
#   bench/growth.sh [DATA_DIR] [PAIRHUNT_ARGS...]   (defaults: bench-data, --gapped)
# Needs: scripts/install-deps --bench.
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-bench-data}
shift || true
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--gapped)
command -v diamond >/dev/null || { echo "diamond is missing: scripts/install-deps --bench" >&2; exit 1; }
bench/get-data.sh "$data"
bin=$(bench/build.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpus=$(nproc)

# measure CMD...: "CPU_SECONDS PEAK_MB" of CMD (a shell command line).
measure() {
    /usr/bin/time -f '%U %S %M' -o "$work/time" sh -c "$1" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
    awk '{ printf "%.1f %.0f", $1 + $2, $3 / 1024 }' "$work/time"
}

printf '%-18s %10s %8s %10s %8s %7s\n' proteomes pairhunt_s peak_MB diamond_s peak_MB ratio
row() {  # row LABEL FIRST SECOND
    local p d
    p=$(measure "'$bin' '$2' '$3' 100 ${args[*]} --format blast6 --threads $cpus -o '$work/ph' --quiet")
    d=$(measure "diamond makedb --in '$3' -d '$work/db' --quiet && diamond blastp -q '$2' -d '$work/db' -k 1 -p $cpus -o '$work/dmd' --quiet")
    echo "$1 $p $d" | awk '{ printf "%-18s %10s %8s %10s %8s %7.2f\n", $1 " " $2 " " $3, $4, $5, $6, $7, $4 / $6 }'
}
for n in 2500 5000 10000; do
    awk -v n="$n" '/^>/ { r++ } r <= n' "$data/DB.fasta" > "$work/first.fasta"
    awk -v n="$n" '/^>/ { r++ } r > 20000 - n' "$data/DB.fasta" > "$work/last.fasta"
    row "$n x $n" "$work/first.fasta" "$work/last.fasta"
done
row "20000 x 20000" "$data/DB.fasta" "$data/DB.fasta"
