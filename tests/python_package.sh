#!/usr/bin/env bash
# pip install . of a copy of the checkout (without its build trees) into a
# fresh venv of Debian's python3 that sees Debian's site packages (NumPy,
# setuptools), with no index: then the installed module, imported from
# outside the source, searches the examples as the command line does.
#   tests/python_package.sh SOURCE_DIR PAIRHUNT_BINARY EXAMPLES_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
examples=$(cd "$3" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || { echo "Debian's python3 is missing (scripts/install-deps --python)"; exit 1; }
"$python" -c 'import venv, numpy, setuptools' || { echo "python3-venv, NumPy or setuptools is missing (scripts/install-deps --python)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/src"
tar -C "$src" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$tmp/src" -xf -
"$python" -m venv --system-site-packages "$tmp/venv"
"$tmp/venv/bin/python" -m pip install --no-build-isolation --no-index -q "$tmp/src" > "$tmp/pip.log" 2>&1 ||
    { cat "$tmp/pip.log"; exit 1; }
cd "$tmp"
"$tmp/venv/bin/python" - "$examples" "$bin" <<'PY'
import os, subprocess, sys
import pairhunt
examples, binary = sys.argv[1:3]
a, b = os.path.join(examples, "genome_a.txt"), os.path.join(examples, "genome_b.txt")
assert os.path.dirname(pairhunt.__file__).startswith(sys.prefix), pairhunt.__file__
rows = pairhunt.search(a, b, 100)
cli = subprocess.run([binary, a, b, "100", "--format", "tsv"], check=True, capture_output=True, text=True).stdout
assert [(r["query"], r["target"], int(r["score"])) for r in rows] == \
    [(l.split("\t")[0], l.split("\t")[1], int(l.split("\t")[2])) for l in cli.splitlines()], "differs from the command line"
print(f"pairhunt {pairhunt.__version__} installed by pip into a venv: {len(rows)} hits, as the command line's")
PY
