#!/usr/bin/env bash
# Puts the benchmark's proteins into DIR (default bench-data): QUERY.fasta,
# 500 UniProt proteins, and DB.fasta, 20,000 UniProt proteins, one
# sequence per line under a '>' header, from Debian's mmseqs2-examples
# package. Does nothing when both are there.
#   bench/get-data.sh [DIR]
set -euo pipefail
data=${1:-bench-data}
[ -s "$data/QUERY.fasta" ] && [ -s "$data/DB.fasta" ] && exit 0
mkdir -p "$data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && { apt-get download mmseqs2-examples >/dev/null 2>&1 ||
                { apt-get update >/dev/null && apt-get download mmseqs2-examples >/dev/null; }; } &&
 dpkg -x mmseqs2-examples_*.deb x)
zcat "$tmp/x/usr/share/doc/mmseqs2/example-data/QUERY.fasta.gz" > "$data/QUERY.fasta"
zcat "$tmp/x/usr/share/doc/mmseqs2/example-data/DB.fasta.gz" > "$data/DB.fasta"
