#!/usr/bin/env bash
# The man page and the bash completion made from the option table: man
# renders the page without a warning and it names every option --help
# lists, each format on a line of its own; completion offers every option,
# the kernel names after --kernel, the formats after --format, the
# maskings after --masking, lambda after --comp-stats and all after
# --gapped=. Needs man (man-db).
#   tests/docs_check.sh PAIRHUNT_BINARY BUILD_DIR
set -euo pipefail
bin=$1
build=$2
command -v man >/dev/null || { echo "man is missing (scripts/install-deps --workflow)"; exit 1; }
# The options --help lists: "  --name" or "  -o, --out" at the start of a line.
options=$("$bin" --help | sed -n 's/^  \(-[-a-z=]*\)\(, \(-[-a-z]*\)\)\{0,1\}.*/\1 \3/p' | tr ' ' '\n' | grep . | sort -u)
[ "$(echo "$options" | wc -l)" -gt 20 ] || { echo "too few options read from --help"; exit 1; }

warnings=$(MANPAGER=cat MANWIDTH=100 man --warnings -l "$build/pairhunt.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man warns: $warnings"; exit 1; }
page=$(MANPAGER=cat MANWIDTH=100 man -l "$build/pairhunt.1.gz")
for o in $options; do
    grep -q -- "$o" <<<"$page" || { echo "the man page lacks $o"; exit 1; }
done
grep -q "^NAME" <<<"$page" && grep -q "^EXIT STATUS" <<<"$page"
# Every column --columns takes, from its line in the man page.
for c in qseqid sseqid pident qcovhsp scovhsp positive ppos query_length gap_opens; do
    grep -qE "^ +$c( |$)" <<<"$page" || { echo "the man page lacks the column $c"; exit 1; }
done
# Each format on a line of its own under --format.
for f in report tsv blast6; do
    grep -qE "^ +$f( |$)" <<<"$page" || { echo "the man page runs the format $f into another's line"; exit 1; }
done

# complete WORDS...: what completion offers for the last word.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pairhunt; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$build/completion/pairhunt" "$@"
}
offered=$(complete_words pairhunt -)
for o in $options; do
    grep -qx -- "$o" <<<"$offered" || { echo "completion does not offer $o"; exit 1; }
done
kernels=$(complete_words pairhunt --kernel "")
for k in list $("$bin" --kernel list | cut -f1); do
    grep -qx -- "$k" <<<"$kernels" || { echo "completion does not offer the kernel $k"; exit 1; }
done
[ "$(complete_words pairhunt --format "t")" = tsv ] || { echo "completion does not offer tsv"; exit 1; }
[ "$(complete_words pairhunt --gapped = "")" = all ] || { echo "completion does not offer all after --gapped="; exit 1; }
[ "$(complete_words pairhunt --gapped --masking "t")" = tantan ] || { echo "completion does not offer tantan"; exit 1; }
[ "$(complete_words pairhunt --gapped --comp-stats "l")" = lambda ] || { echo "completion does not offer lambda"; exit 1; }
echo "man renders the page with every option; completion offers every option, kernel and format"
