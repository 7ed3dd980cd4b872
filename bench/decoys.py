#!/usr/bin/python3
"""Records of a FASTA file, as they are or made into decoys that no real
hit can match, for the calibration scripts:
  decoys.py copy IN OUT [FIRST LAST]        records FIRST..LAST-1 as they are
  decoys.py reversed IN OUT                 every sequence reversed
  decoys.py shuffled IN OUT SEED [FIRST LAST]
      every sequence's letters shuffled, record by record, by Python's
      random with seed SEED
Each record is written on two lines: its header and its sequence."""
import random
import sys


def records(path):
    name, seq = None, []
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith(">"):
            if name is not None:
                yield name, "".join(seq)
            name, seq = line, []
        else:
            seq.append(line)
    if name is not None:
        yield name, "".join(seq)


def main(argv):
    mode, source, target = argv[1:4]
    rest = argv[4:]
    seed = int(rest.pop(0)) if mode == "shuffled" else None
    first, last = (int(rest[0]), int(rest[1])) if rest else (0, None)
    chosen = list(records(source))[first:last]
    rng = random.Random(seed)
    with open(target, "w") as out:
        for name, s in chosen:
            if mode == "reversed":
                s = s[::-1]
            elif mode == "shuffled":
                letters = list(s)
                rng.shuffle(letters)
                s = "".join(letters)
            elif mode != "copy":
                sys.exit(f"decoys.py: no mode '{mode}'")
            out.write(f"{name}\n{s}\n")


if __name__ == "__main__":
    main(sys.argv)
