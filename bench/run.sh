#!/usr/bin/env bash
# Whole-run benchmark on real proteins: 500 UniProt queries against 20,000
# UniProt proteins (Debian's mmseqs2-examples package). For each mld it runs
# pairhunt with its defaults (fastest kernel, every CPU) and the plain
# scorer on one thread, side by side, checks that both print the same bytes,
# and prints wall time, GCUPS, peak memory and the speed-up.
#   bench/run.sh [DATA_DIR] [MLD...]      (defaults: bench-data, 20 50)
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-bench-data}
shift || true
mlds=("${@:-20}")
[ $# -gt 0 ] || mlds=(20 50)

if [ ! -s "$data/QUERY.fasta" ] || [ ! -s "$data/DB.fasta" ]; then
    mkdir -p "$data"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && { apt-get download mmseqs2-examples >/dev/null 2>&1 ||
                    { apt-get update >/dev/null && apt-get download mmseqs2-examples >/dev/null; }; } &&
     dpkg -x mmseqs2-examples_*.deb x)
    zcat "$tmp/x/usr/share/doc/mmseqs2/example-data/QUERY.fasta.gz" > "$data/QUERY.fasta"
    zcat "$tmp/x/usr/share/doc/mmseqs2/example-data/DB.fasta.gz" > "$data/DB.fasta"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPAIRHUNT_BENCH=ON >/dev/null
cmake --build build -j2 >/dev/null
bin=build/pairhunt
q=$data/QUERY.fasta
db=$data/DB.fasta
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "kernels: $($bin --kernel list | tr -d "\r" | paste -sd " ") (the first is the default)"
out=$(mktemp -d)

# run NAME ARGS...: prints "seconds peak_kib" of one run, output kept in $out/NAME
run() {
    local name=$1; shift
    /usr/bin/time -f '%e %M' -o "$out/$name.time" "$bin" "$@" > "$out/$name"
    cat "$out/$name.time"
}

printf '%-4s %-28s %9s %9s %10s %8s\n' mld run seconds GCUPS peak_MiB speedup
for mld in "${mlds[@]}"; do
    cells=$(build/bench/count_cells "$q" "$db" "$mld")
    read -r fast_s fast_kb < <(run fast "$q" "$db" "$mld")
    read -r one_s one_kb < <(run one "$q" "$db" "$mld" --threads 1)
    read -r plain_s plain_kb < <(run plain "$q" "$db" "$mld" --kernel scalar --threads 1)
    cmp -s "$out/fast" "$out/plain" && cmp -s "$out/one" "$out/plain" || { echo "OUTPUTS DIFFER at mld $mld"; exit 1; }
    for r in "fast:default (all CPUs):$fast_s:$fast_kb" "one:default, --threads 1:$one_s:$one_kb" \
             "plain:--kernel scalar --threads 1:$plain_s:$plain_kb"; do
        IFS=: read -r _ label s kb <<< "$r"
        awk -v mld="$mld" -v l="$label" -v s="$s" -v kb="$kb" -v c="$cells" -v p="$plain_s" \
            'BEGIN { printf "%-4s %-28s %9.2f %9.1f %10.1f %7.1fx\n", mld, l, s, c / s / 1e9, kb / 1024, p / s }'
    done
    echo "     residue pairs scored: $cells; threads 1 -> all: $(awk -v a="$one_s" -v b="$fast_s" 'BEGIN{printf "%.2fx", a/b}')"
done
rm -rf "$out"
