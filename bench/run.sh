#!/usr/bin/env bash
# Whole-run benchmark on real proteins: 500 UniProt queries against 20,000
# UniProt proteins (Debian's mmseqs2-examples package). For each mld it runs
# pairhunt with its defaults (fastest kernel, pruning, every CPU), the same
# with --no-prune, and the literal algorithm (--kernel scalar --no-prune
# --threads 1: one table lookup per cell) on the first 25 queries, scaled by
# their share of the cells. It checks that the outputs agree byte for byte
# and prints seconds (wall and CPU), GCUPS, peak memory, the speed-up
# against the literal algorithm, the gain from pruning, and the unpruned
# run's cells per cycle per core at the clock it measures.
#   bench/run.sh [DATA_DIR] [MLD...]      (defaults: bench-data, 20 50 100)
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-bench-data}
shift || true
mlds=("$@")
[ ${#mlds[@]} -gt 0 ] || mlds=(20 50 100)

bench/get-data.sh "$data"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPAIRHUNT_BENCH=ON >/dev/null
cmake --build build -j2 >/dev/null
bin=build/pairhunt
q=$data/QUERY.fasta
db=$data/DB.fasta
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
head -n 50 "$q" > "$out/slice.fasta"   # the first 25 queries (one line each)
ghz=$(build/bench/cpu_clock)
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), clock ${ghz} GHz (measured)"
echo "kernels: $($bin --kernel list | tr -d '\r' | paste -sd ' ') (the first is the default)"

# run NAME ARGS...: prints "wall_s cpu_s peak_kib" of one run, its output kept in $out/NAME
run() {
    local name=$1; shift
    /usr/bin/time -f '%e %U %S %M' -o "$out/$name.time" "$bin" "$@" > "$out/$name"
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out/$name.time"
}

printf '%-4s %-34s %8s %8s %8s %9s %9s\n' mld run wall_s cpu_s GCUPS peak_MiB speedup
for mld in "${mlds[@]}"; do
    cells=$(build/bench/count_cells "$q" "$db" "$mld")
    slice_cells=$(build/bench/count_cells "$out/slice.fasta" "$db" "$mld")
    read -r fast_s fast_cpu fast_kb < <(run fast "$q" "$db" "$mld")
    read -r full_s full_cpu full_kb < <(run full "$q" "$db" "$mld" --no-prune)
    read -r lit_s lit_cpu lit_kb < <(run literal "$out/slice.fasta" "$db" "$mld" --kernel scalar --no-prune --threads 1)
    cmp -s "$out/fast" "$out/full" || { echo "OUTPUTS DIFFER at mld $mld (pruned and unpruned)"; exit 1; }
    head -n 25 "$out/fast" | cmp -s - <(head -n 25 "$out/literal") || { echo "OUTPUTS DIFFER at mld $mld (literal)"; exit 1; }
    lit_all=$(awk -v s="$lit_s" -v c="$cells" -v sc="$slice_cells" 'BEGIN { printf "%.1f", s * c / sc }')
    row() {
        awk -v mld="$mld" -v l="$1" -v s="$2" -v cpu="$3" -v kb="$4" -v c="$cells" -v lit="$lit_all" \
            'BEGIN { printf "%-4s %-34s %8.2f %8.2f %8.1f %9.1f %8.0fx\n", mld, l, s, cpu, c / s / 1e9, kb / 1024, lit / s }'
    }
    row "default (pruned, all CPUs)" "$fast_s" "$fast_cpu" "$fast_kb"
    row "--no-prune (all CPUs)" "$full_s" "$full_cpu" "$full_kb"
    awk -v mld="$mld" -v s="$lit_all" -v c="$cells" \
        'BEGIN { printf "%-4s %-34s %8.1f %8s %8.1f %9s %8.0fx\n", mld, "literal, scaled from 25 queries", s, "", c / s / 1e9, "", 1 }'
    awk -v c="$cells" -v f="$fast_s" -v n="$full_s" -v ncpu="$full_cpu" -v g="$ghz" \
        'BEGIN { printf "     residue pairs: %.0f; pruning: %.1fx faster; unpruned: %.1f cells per cycle per core\n", c, n / f, c / ncpu / (g * 1e9) }'
done
