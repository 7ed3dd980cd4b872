#!/usr/bin/env bash
# Whole-run benchmark on real proteins: 500 UniProt queries against 20,000
# UniProt proteins (Debian's mmseqs2-examples package). For each mld it runs
# pairhunt with its defaults (fastest kernel, pruning, every CPU), the same
# with --no-prune, and the literal algorithm (--kernel scalar --no-prune
# --threads 1: one table lookup per cell) on the first 25 queries, scaled by
# their share of the cells. It checks that the outputs agree byte for byte
# and prints seconds (wall and CPU), GCUPS, peak memory, the speed-up
# against the literal algorithm, the gain from pruning, and the unpruned
# run's cells per cycle per core at the clock it measures. Beside pairhunt,
# on the same data in the same run, it times the peers from Debian:
# DIAMOND (diamond-aligner) at --fast and its default, and MMseqs2 at its
# default, each for the best hit of every query on every CPU, and prints
# pairhunt's CPU time over theirs. Then the proteomes case: A, the first
# 10,000 of the 20,000 proteins, against B, the last 10,000, two proteomes
# with few homologs between them, at mld 20 and 100, pairhunt beside the
# peers. The peers come with scripts/install-deps --bench; without them
# their rows are left out.
#   bench/run.sh [DATA_DIR] [MLD...]      (defaults: bench-data, 20 50 100)
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-bench-data}
shift || true
mlds=("$@")
[ ${#mlds[@]} -gt 0 ] || mlds=(20 50 100)

bench/get-data.sh "$data"

bin=$(bench/build.sh -DPAIRHUNT_BENCH=ON)
q=$data/QUERY.fasta
db=$data/DB.fasta
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
head -n 50 "$q" > "$out/slice.fasta"   # the first 25 queries (one line each)
ghz=$(build/bench/cpu_clock)
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), clock ${ghz} GHz (measured)"
echo "kernels: $($bin --kernel list | cut -f1 | paste -sd ' ') (the first is the default)"

# run NAME ARGS...: prints "wall_s cpu_s peak_kib" of one run, its output kept in $out/NAME
run() {
    local name=$1; shift
    /usr/bin/time -f '%e %U %S %M' -o "$out/$name.time" "$bin" "$@" > "$out/$name"
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out/$name.time"
}

# peer NAME CMD...: the same for a peer's command, its output discarded.
peer() {
    local name=$1; shift
    /usr/bin/time -f '%e %U %S %M' -o "$out/$name.time" "$@" >/dev/null 2>"$out/$name.err" || { cat "$out/$name.err" >&2; return 1; }
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out/$name.time"
}

have_diamond=false have_mmseqs=false
command -v diamond >/dev/null && have_diamond=true
command -v mmseqs >/dev/null && have_mmseqs=true

# peers QUERIES DB: DIAMOND and MMseqs2 rows for one data set; sets
# fast_cpu (DIAMOND --fast's CPU seconds). Their databases are built
# first, once, and not counted.
peers() {
    local queries=$1 target=$2 wall cpu kb mode
    fast_cpu=""
    if $have_diamond; then
        diamond makedb --in "$target" -d "$out/dmd" --quiet
        for mode in --fast ""; do
            # shellcheck disable=SC2086
            read -r wall cpu kb < <(peer dmd diamond blastp -q "$queries" -d "$out/dmd" $mode -k 1 -p "$(nproc)" -o "$out/dmd.m8" --quiet)
            [ "$mode" = --fast ] && fast_cpu=$cpu
            awk -v l="DIAMOND ${mode:-default}" -v s="$wall" -v c="$cpu" -v kb="$kb" \
                'BEGIN { printf "%-4s %-34s %8.2f %8.2f %8s %9.1f\n", "", l, s, c, "", kb / 1024 }'
        done
    fi
    if $have_mmseqs; then
        mmseqs createdb "$target" "$out/mdb" -v 0 >/dev/null
        mmseqs createdb "$queries" "$out/mq" -v 0 >/dev/null
        read -r wall cpu kb < <(peer mmseqs mmseqs search "$out/mq" "$out/mdb" "$out/mres" "$out/mtmp" --threads "$(nproc)" -v 0)
        awk -v s="$wall" -v c="$cpu" -v kb="$kb" \
            'BEGIN { printf "%-4s %-34s %8.2f %8.2f %8s %9.1f\n", "", "MMseqs2 default", s, c, "", kb / 1024 }'
        rm -rf "$out"/mdb* "$out"/mq* "$out"/mres* "$out/mtmp"
    fi
}

# versus CPU: pairhunt's CPU over DIAMOND --fast's, when there was one.
versus() {
    [ -n "$fast_cpu" ] && awk -v o="$1" -v f="$fast_cpu" 'BEGIN { printf "     pairhunt CPU / DIAMOND --fast CPU: %.2f\n", o / f }'
    return 0
}

echo "peers, every CPU, the best hit of each query (databases built beforehand):"
printf '%-4s %-34s %8s %8s %8s %9s\n' "" run wall_s cpu_s "" peak_MiB
peers "$q" "$db"
echo

printf '%-4s %-34s %8s %8s %8s %9s %9s\n' mld run wall_s cpu_s GCUPS peak_MiB speedup
for mld in "${mlds[@]}"; do
    cells=$(build/bench/count_cells "$q" "$db" "$mld")
    slice_cells=$(build/bench/count_cells "$out/slice.fasta" "$db" "$mld")
    read -r fast_s ph_cpu fast_kb < <(run fast "$q" "$db" "$mld")
    read -r full_s full_cpu full_kb < <(run full "$q" "$db" "$mld" --no-prune)
    read -r lit_s lit_cpu lit_kb < <(run literal "$out/slice.fasta" "$db" "$mld" --kernel scalar --no-prune --threads 1)
    cmp -s "$out/fast" "$out/full" || { echo "OUTPUTS DIFFER at mld $mld (pruned and unpruned)"; exit 1; }
    head -n 25 "$out/fast" | cmp -s - <(head -n 25 "$out/literal") || { echo "OUTPUTS DIFFER at mld $mld (literal)"; exit 1; }
    lit_all=$(awk -v s="$lit_s" -v c="$cells" -v sc="$slice_cells" 'BEGIN { printf "%.1f", s * c / sc }')
    row() {
        awk -v mld="$mld" -v l="$1" -v s="$2" -v cpu="$3" -v kb="$4" -v c="$cells" -v lit="$lit_all" \
            'BEGIN { printf "%-4s %-34s %8.2f %8.2f %8.1f %9.1f %8.0fx\n", mld, l, s, cpu, c / s / 1e9, kb / 1024, lit / s }'
    }
    row "default (pruned, all CPUs)" "$fast_s" "$ph_cpu" "$fast_kb"
    row "--no-prune (all CPUs)" "$full_s" "$full_cpu" "$full_kb"
    awk -v mld="$mld" -v s="$lit_all" -v c="$cells" \
        'BEGIN { printf "%-4s %-34s %8.1f %8s %8.1f %9s %8.0fx\n", mld, "literal, scaled from 25 queries", s, "", c / s / 1e9, "", 1 }'
    awk -v c="$cells" -v f="$fast_s" -v n="$full_s" -v ncpu="$full_cpu" -v g="$ghz" \
        'BEGIN { printf "     residue pairs: %.0f; pruning: %.1fx faster; unpruned: %.1f cells per cycle per core\n", c, n / f, c / ncpu / (g * 1e9) }'
    versus "$ph_cpu"
done

echo
echo "proteomes: A (the first 10,000 proteins) against B (the last 10,000)"
awk '/^>/ { r++ } r <= 10000' "$db" > "$out/A.fasta"
awk '/^>/ { r++ } r > 10000' "$db" > "$out/B.fasta"
# DIAMOND --fast's CPU on A x B first, for the ratios.
peers "$out/A.fasta" "$out/B.fasta" >"$out/ab_peers"
printf '%-4s %-34s %8s %8s %8s %9s\n' mld run wall_s cpu_s GCUPS peak_MiB
for mld in 20 100; do
    cells=$(build/bench/count_cells "$out/A.fasta" "$out/B.fasta" "$mld")
    read -r ab_s ab_cpu ab_kb < <(run ab "$out/A.fasta" "$out/B.fasta" "$mld")
    awk -v mld="$mld" -v s="$ab_s" -v cpu="$ab_cpu" -v kb="$ab_kb" -v c="$cells" \
        'BEGIN { printf "%-4s %-34s %8.2f %8.2f %8.1f %9.1f\n", mld, "pairhunt (default report)", s, cpu, c / s / 1e9, kb / 1024 }'
    read -r ab_s ab_cpu ab_kb < <(run ab_tsv "$out/A.fasta" "$out/B.fasta" "$mld" --format tsv)
    awk -v mld="$mld" -v s="$ab_s" -v cpu="$ab_cpu" -v kb="$ab_kb" \
        'BEGIN { printf "%-4s %-34s %8.2f %8.2f %8s %9.1f\n", mld, "pairhunt --format tsv (E <= 1e-3)", s, cpu, "", kb / 1024 }'
    versus "$ab_cpu"
done
cat "$out/ab_peers"
