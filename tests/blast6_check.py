#!/usr/bin/python3
"""Reads pairhunt's --format blast6 output as BLAST tabular output is read:
the 12 columns with the types BLAST+ gives them, and Biopython's parser of
BLAST tabular files (Bio.SearchIO, format "blast-tab"). Exits 77 (skipped)
when Biopython is missing, unless PAIRHUNT_REQUIRE_ALL is set.
    tests/blast6_check.py PAIRHUNT_BINARY EXAMPLES_DIR"""
import io
import os
import subprocess
import sys

try:
    from Bio import SearchIO
except ImportError:
    print("Biopython is missing (scripts/install-deps --ci)")
    sys.exit(1 if os.environ.get("PAIRHUNT_REQUIRE_ALL") else 77)

binary, examples = sys.argv[1:3]
out = subprocess.run([binary, "--fasta", "--format", "blast6", "--top", "3", "--evalue", "any",
                      os.path.join(examples, "genome_a.faa.gz"), os.path.join(examples, "genome_b.faa.gz"), "30"],
                     check=True, capture_output=True).stdout.decode()
lines = out.splitlines()
assert len(lines) > 40, "too few lines to check"

# The 12 standard columns, with BLAST+'s types.
columns = ["qseqid", "sseqid", "pident", "length", "mismatch", "gapopen",
           "qstart", "qend", "sstart", "send", "evalue", "bitscore"]
types = [str, str, float, int, int, int, int, int, int, int, float, float]
rows = []
for line in lines:
    fields = line.split("\t")
    assert len(fields) == 12, line
    row = dict(zip(columns, (t(f) for t, f in zip(types, fields))))
    assert row["length"] == row["qend"] - row["qstart"] + 1 == row["send"] - row["sstart"] + 1, line
    assert 0 <= row["mismatch"] <= row["length"] and row["gapopen"] == 0, line
    assert abs(row["pident"] - 100.0 * (row["length"] - row["mismatch"]) / row["length"]) < 0.001, line
    assert row["qstart"] >= 1 and row["sstart"] >= 1 and row["evalue"] >= 0, line
    rows.append(row)

# Biopython's reader of BLAST tabular output takes every line as one hit's
# one HSP, with the same values.
hsps = [hsp for result in SearchIO.parse(io.StringIO(out), "blast-tab") for hit in result for hsp in hit]
assert len(hsps) == len(rows), (len(hsps), len(rows))
for hsp, row in zip(hsps, rows):
    assert hsp.query_id == row["qseqid"] and hsp.hit_id == row["sseqid"]
    assert hsp.aln_span == row["length"] and hsp.mismatch_num == row["mismatch"] and hsp.gapopen_num == 0
    assert abs(hsp.ident_pct - row["pident"]) < 1e-9
    assert hsp.query_start == row["qstart"] - 1 and hsp.query_end == row["qend"]
    assert hsp.hit_start == row["sstart"] - 1 and hsp.hit_end == row["send"]
    assert hsp.evalue == row["evalue"] and hsp.bitscore == row["bitscore"]
print(f"blast6: {len(rows)} lines read by Biopython's blast-tab parser, 12 columns with BLAST+'s types")
