#!/usr/bin/env bash
# Fits the one free constant of the diagonal score's E-values
# (diagonal_e_scale in src/score/diagonal_stats.h) by simulation on
# shuffled real proteins: 500 queries (records 10,001-10,500 of the
# benchmark's DB.fasta) against its first 10,000 records with each
# record's letters shuffled (Python's random, seed 2), so that no hit is
# real and the queries are none of the targets. Each query then expects
# one hit at E <= 1; with --top 100 the script counts the hits at
# E <= 1 and at E <= 0.1 and prints the scale that makes the first count
# what it should be: the binary's own scale times observed over expected.
#   bench/fit_diagonal_stats.sh [DATA_DIR]   (default: bench-data)
# PAIRHUNT=BIN runs that binary instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-bench-data}
bench/get-data.sh "$data"
bin=$(bench/build.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench/decoys.py shuffled "$data/DB.fasta" "$work/targets.fasta" 2 0 10000
bench/decoys.py copy "$data/DB.fasta" "$work/queries.fasta" 10000 10500

"$bin" "$work/queries.fasta" "$work/targets.fasta" 100 --fasta --format tsv --quiet --evalue 1 --top 100 \
    --columns evalue -o "$work/hits"
scale=$(sed -n 's/^constexpr double diagonal_e_scale = \([0-9.e+-]*\);.*/\1/p' src/score/diagonal_stats.h)
awk -v scale="$scale" '{ if ($1 + 0 <= 1) one++; if ($1 + 0 <= 0.1) tenth++ }
    END {
        printf("hits at E <= 1: %d, expected 500; at E <= 0.1: %d, expected 50\n", one, tenth)
        printf("scale now %s; fitted: %.3g\n", scale, scale * one / 500)
    }' "$work/hits"
