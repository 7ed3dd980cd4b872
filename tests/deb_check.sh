#!/usr/bin/env bash
# The Debian package: cpack -G DEB builds it from the build tree; unpacked
# with dpkg-deb -x into a scratch root, its binary runs the examples and
# prints what the built binary prints, its man page and completion are in
# place, and lintian (Debian's package checker) reports no error.
#   tests/deb_check.sh BUILD_DIR EXAMPLES_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
for tool in cpack dpkg-deb lintian dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps --workflow)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/pairhunt_*.deb)
dpkg-deb -x "$deb" "$tmp/root"
root=$tmp/root
for f in usr/bin/pairhunt usr/share/man/man1/pairhunt.1.gz usr/share/bash-completion/completions/pairhunt \
         usr/share/doc/pairhunt/copyright usr/share/doc/pairhunt/changelog.gz usr/share/doc/pairhunt/docs/design.md \
         usr/share/doc/pairhunt/docs/recall.svg; do
    [ -e "$root/$f" ] || { echo "the package lacks /$f"; exit 1; }
done
for args in "genome_a.txt genome_b.txt 20" "--fasta --format tsv --header genome_a.faa.gz genome_b.faa.gz 30" \
            "--gapped --format blast6 genome_a.txt genome_b.txt 30"; do
    # shellcheck disable=SC2086
    (cd "$examples" && "$root/usr/bin/pairhunt" $args) > "$tmp/packaged"
    # shellcheck disable=SC2086
    (cd "$examples" && "$build/pairhunt" $args) > "$tmp/built"
    cmp "$tmp/packaged" "$tmp/built" || { echo "the packaged binary prints otherwise: $args"; exit 1; }
done
"$root/usr/bin/pairhunt" --version | grep -q "^pairhunt "
# lintian leaves files of its own in TMPDIR: give it the scratch directory.
mkdir "$tmp/lintian-tmp"
TMPDIR=$tmp/lintian-tmp lintian --no-tag-display-limit "$deb" >"$tmp/lintian" 2>&1 || true
if grep -q "^E:" "$tmp/lintian"; then
    cat "$tmp/lintian"
    exit 1
fi
echo "$(basename "$deb"): unpacked, runs the examples as the build does; lintian: $(grep -c '^[WI]:' "$tmp/lintian" || true) warnings or notes, no error"
