#!/usr/bin/env bash
# The recall picture: bench/plot_recall.py draws the rows in docs/recall.tsv,
# the SVG names every run, and it and the README's docs/recall.svg render
# (rsvg-convert) to pictures of their size that are not blank; the README's
# picture names every run the rows hold, so it is not older than they are;
# a malformed row is refused. Skipped (77) when matplotlib or rsvg-convert
# is missing, unless PAIRHUNT_REQUIRE_ALL is set.
#   tests/plot_check.sh SOURCE_DIR
set -euo pipefail
src=$1
py=/usr/bin/python3
if ! command -v rsvg-convert >/dev/null 2>&1 || ! "$py" -c 'import matplotlib' 2>/dev/null; then
    echo "matplotlib or rsvg-convert is missing (scripts/install-deps --workflow)"
    [ -n "${PAIRHUNT_REQUIRE_ALL:-}" ] && exit 1
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rows=$src/docs/recall.tsv
"$py" "$src/bench/plot_recall.py" "$tmp/recall.svg" "$rows"

# names_every_run SVG: each run of the rows is a text of the picture.
names_every_run() {
    tail -n +2 "$rows" | cut -f3 | sort -u | while IFS= read -r run; do
        grep -qF ">$(sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' <<<"$run")<" "$1" ||
            { echo "$1 does not name the run '$run'"; exit 1; }
    done
}
names_every_run "$tmp/recall.svg"
names_every_run "$src/docs/recall.svg"

# Each picture rendered: its size, and more than a few pixels drawn.
for svg in "$tmp/recall.svg" "$src/docs/recall.svg"; do
    rsvg-convert -o "$tmp/picture.png" "$svg"
    "$py" - "$tmp/picture.png" "$svg" <<'EOF'
import re, sys
import matplotlib.image
png, svg = sys.argv[1], sys.argv[2]
pixels = matplotlib.image.imread(png)
text = open(svg).read()
width, height = (float(re.search(name + r'="([0-9.]+)pt"', text).group(1)) for name in ("width", "height"))
if abs(pixels.shape[1] - width * 4 / 3) > 2 or abs(pixels.shape[0] - height * 4 / 3) > 2:
    sys.exit(f"{svg}: rendered {pixels.shape[1]} x {pixels.shape[0]} pixels, not its {width} x {height} pt")
drawn = (pixels[:, :, :3].min(axis=2) < 0.9).mean()
if not 0.01 < drawn < 0.5:
    sys.exit(f"{svg}: {drawn:.1%} of the picture drawn")
EOF
done

# A row that is not one is refused, and nothing is drawn.
printf 'set\tqueries\trun\trecall\ttied\tcpu_s\nAxB\tmany\tx\t0.9\t0.9\t1\n' > "$tmp/bad.tsv"
if "$py" "$src/bench/plot_recall.py" "$tmp/bad.svg" "$tmp/bad.tsv" 2>"$tmp/err"; then
    echo "a malformed row was drawn"; exit 1
fi
grep -q "a row without" "$tmp/err" || { cat "$tmp/err"; exit 1; }
[ ! -e "$tmp/bad.svg" ]
echo "recall picture: drawn from its rows, names every run, renders; the README's is current"
