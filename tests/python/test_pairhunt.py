"""The Python module against the command line: the same hits and columns,
the same messages as Python exceptions, and searches in two threads at
once. PAIRHUNT_BIN and PAIRHUNT_EXAMPLES name the built binary and the
examples; the module is found on PYTHONPATH."""
import os
import random
import subprocess
import threading

import numpy as np
import pytest

import pairhunt

BIN = os.environ["PAIRHUNT_BIN"]
EXAMPLES = os.environ["PAIRHUNT_EXAMPLES"]
A, B = os.path.join(EXAMPLES, "genome_a.txt"), os.path.join(EXAMPLES, "genome_b.txt")


def cli_tsv(*args):
    out = subprocess.run([BIN, *map(str, args), "--format", "tsv"], check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def same_as_cli(rows, lines):
    assert len(rows) == len(lines)
    for r, l in zip(rows, lines):
        assert [r["query"], r["target"]] == l[:2]
        assert [int(r[c]) for c in ("score", "query_length", "target_length", "diagonal", "overlap")] == list(map(int, l[2:7]))
        assert f"{r['identity']:.1f}" == l[7] and f"{r['bits']:.1f}" == l[8]
        assert l[9] == "0.0" and r["evalue"] < 1e-180 or f"{r['evalue']:.2e}" == l[9]


@pytest.mark.parametrize("args, kwargs", [
    ((20,), {}),
    ((30, "--top", 3, "--evalue", "any"), {"top": 3, "evalue": None}),
    ((30, "--top", 2, "--min-score", 100, "--evalue", "1e-50"), {"top": 2, "min_score": 100, "evalue": 1e-50}),
    ((20, "--reciprocal"), {"reciprocal": True}),
])
def test_search_gives_the_command_lines_tsv(args, kwargs):
    rows = pairhunt.search(A, B, args[0], **kwargs)
    assert rows.dtype.names == ("query", "target", "score", "query_length", "target_length", "diagonal", "overlap",
                                "identity", "bits", "evalue")
    same_as_cli(rows, cli_tsv(A, B, *args))


def test_fasta_files_and_lists_of_sequences_with_or_without_ids(tmp_path):
    fa = os.path.join(EXAMPLES, "genome_a.faa.gz"), os.path.join(EXAMPLES, "genome_b.faa.gz")
    same_as_cli(pairhunt.search(*fa, 30, fasta=True), cli_tsv("--fasta", *fa, 30))
    rng = random.Random(4)
    seqs = ["".join(rng.choice("ACDEFGHIKLMNPQRSTVWY") for _ in range(rng.randint(30, 90))) for _ in range(12)]
    first = [("q%d" % i, s.encode()) for i, s in enumerate(seqs[:5])]
    second = seqs[3:] + [seqs[0][2:]]
    (tmp_path / "1").write_text("".join(f">{i} x\n{s.decode()}\n" for i, s in first))
    (tmp_path / "2").write_text("".join(f"{s}\n" for s in second))
    same_as_cli(pairhunt.search(first, second, 40, evalue=None),
                cli_tsv(tmp_path / "1", tmp_path / "2", 40, "--evalue", "any"))


def same_as_cli_by_name(rows, lines, header):
    """Every column, by the names of the command line's header line."""
    assert rows.dtype.names == tuple(header)
    assert len(rows) == len(lines)
    for r, l in zip(rows, lines):
        for name, text in zip(header, l):
            v = r[name]
            if isinstance(v, str):
                assert v == text, name
            elif np.issubdtype(type(v), np.integer):
                assert int(v) == int(text), name
            elif name == "evalue":
                assert text == "0.0" and v < 1e-180 or f"{v:.2e}" == text, name
            else:
                assert f"{v:.1f}" == text, name


@pytest.mark.parametrize("args, kwargs", [
    (("--gapped",), {"gapped": True}),
    (("--gapped", "--top", 2, "--evalue", "any"), {"gapped": True, "top": 2, "evalue": None}),
    (("--gapped=all", "--gap-open", 10, "--gap-extend", 2), {"gapped": "all", "gap_open": 10, "gap_extend": 2}),
    (("--gapped", "--reciprocal"), {"gapped": True, "reciprocal": True}),
    (("--gapped", "--masking", "none", "--evalue", "any"), {"gapped": True, "masking": "none", "evalue": None}),
    (("--gapped=all", "--comp-stats", "none", "--top", 3), {"gapped": "all", "comp_stats": "none", "top": 3}),
])
def test_gapped_search_gives_the_command_lines_tsv(args, kwargs):
    out = subprocess.run([BIN, A, B, "30", *map(str, args), "--format", "tsv", "--header"], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    header, lines = out[0].split("\t"), [line.split("\t") for line in out[1:]]
    assert "query_start" in header and len(lines) > 10
    same_as_cli_by_name(pairhunt.search(A, B, 30, **kwargs), lines, header)


def test_columns_and_filters_as_the_command_line_takes_them():
    out = subprocess.run([BIN, A, B, "100", "--gapped", "--format", "tsv", "--header", "--columns",
                          "qseqid,sseqid,qcovhsp,positive,ppos,evalue", "--id", "75"],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    header, lines = out[0].split("\t"), [line.split("\t") for line in out[1:]]
    rows = pairhunt.search(A, B, 100, gapped=True, columns=["qseqid", "sseqid", "qcovhsp", "positive", "ppos", "evalue"],
                           id=75)
    assert rows.dtype.names == tuple(header) and 0 < len(rows) < 40
    for r, l in zip(rows, lines):
        assert [r["qseqid"], r["sseqid"], str(r["positive"])] == [l[0], l[1], l[3]]
        assert f"{r['qcovhsp']:.1f}" == l[2] and f"{r['ppos']:.2f}" == l[4]


def test_biopython_records_and_any_iterable():
    from Bio import SeqIO
    fa = os.path.join(EXAMPLES, "genome_a.faa.gz"), os.path.join(EXAMPLES, "genome_b.faa.gz")
    import gzip
    with gzip.open(fa[0], "rt") as a, gzip.open(fa[1], "rt") as b:
        rows = pairhunt.search(SeqIO.parse(a, "fasta"), list(SeqIO.parse(b, "fasta")), 30)
    assert np.array_equal(rows, pairhunt.search(*fa, 30, fasta=True))
    assert pairhunt.__version__.count(".") == 2


def test_score_is_the_diagonal_score():
    assert pairhunt.score("ACDW", "ACDW", 20) == (30, 0)
    assert pairhunt.score("AW", "W", 50) == (7, 1)
    assert pairhunt.score(b"ABCD", b"abc", 25) == (13, 0)
    assert pairhunt.score("ACDW", "AC", 20) == (None, None)


def test_failures_raise_with_the_command_lines_messages(tmp_path):
    (tmp_path / "bad.gz").write_bytes(b"\x1f\x8b\x08\x00broken")
    (tmp_path / "wrapped").write_text("".join(f">p{i}\n{'A' * 60}\n{'C' * 60}\n{'D' * 20}\n" for i in range(4)))
    cases = [
        (OSError, "cannot read '/no/such/file': No such file or directory", lambda: pairhunt.search("/no/such/file", A, 20)),
        (ValueError, "top takes a whole number from 1 to 1000000, not '0'", lambda: pairhunt.search(A, B, 20, top=0)),
        (ValueError, "evalue takes a number of at least 0, or any, not 'lots'",
         lambda: pairhunt.search(A, B, 20, evalue="lots")),
        (ValueError, "threads takes a whole number from 1 to 4096, not '-2'", lambda: pairhunt.search(A, B, 20, threads=-2)),
        (ValueError, f"'{tmp_path / 'wrapped'}' looks like FASTA with wrapped lines: give fasta=True to join each "
                     "record's lines, or lines=True to read each line as a sequence",
         lambda: pairhunt.search(str(tmp_path / "wrapped"), A, 20)),
        (ValueError, "'first' looks like nucleotides, not protein (100% of its letters are A, C, G, T, U or N): pairhunt "
                     "compares proteins (any_letters=True to go on)",
         lambda: pairhunt.search([("d", "ACGTTGCAACGT" * 10)], A, 20)),
        (ValueError, "gap_open and gap_extend have no effect without gapped=True",
         lambda: pairhunt.search(A, B, 20, gap_open=5)),
        (ValueError, "candidates has no effect with gapped='all', which aligns every pair",
         lambda: pairhunt.search(A, B, 20, gapped="all", candidates=5)),
        (ValueError, "second holds no sequence", lambda: pairhunt.search(A, [], 20)),
        (TypeError, "a sequence must be str, bytes, or a record with .id and .seq", lambda: pairhunt.search([1], ["A"], 20)),
        (ValueError, "gapped takes True, False or 'all', not 'some'", lambda: pairhunt.search(A, B, 20, gapped="some")),
        (ValueError, "masking has no effect without gapped=True", lambda: pairhunt.search(A, B, 20, masking="tantan")),
        (ValueError, "comp_stats has no effect without gapped=True", lambda: pairhunt.search(A, B, 20, comp_stats="none")),
        (OSError, f"'{tmp_path / 'bad.gz'}': corrupt or truncated gzip data",
         lambda: pairhunt.search(str(tmp_path / "bad.gz"), A, 20)),
    ]
    for kind, message, call in cases:
        with pytest.raises(kind) as raised:
            call()
        assert str(raised.value).startswith(message)


def test_two_threads_search_at_once_and_the_gil_is_released():
    rng = random.Random(9)
    seqs = ["".join(rng.choice("ACDEFGHIKLMNPQRSTVWY") for _ in range(rng.randint(200, 400))) for _ in range(3000)]
    first, second = seqs[:200], seqs[200:]
    expected = pairhunt.search(first, second, 100, evalue=None, threads=1, top=2)
    results, ticks = [None, None], 0

    def run(i):
        results[i] = pairhunt.search(first, second, 100, evalue=None, threads=1, top=2)

    workers = [threading.Thread(target=run, args=(i,)) for i in range(2)]
    for w in workers:
        w.start()
    # The main thread counts while the searches run: it can only if they
    # let go of the interpreter lock while they score (held, it would count
    # a few thousand between the lock's hand-overs at most).
    while any(w.is_alive() for w in workers):
        ticks += 1
    for w in workers:
        w.join()
    for r in results:
        assert np.array_equal(r, expected)
    assert ticks > 100000, ticks
