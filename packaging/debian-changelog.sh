#!/bin/sh
# Writes CHANGELOG.md's releases as a Debian changelog, newest first, each
# item a "*" entry, each release signed on its date (an Unreleased section
# is left out). Releases made on one
# day are signed a minute apart, oldest at midnight, so that each entry is
# newer than the one before it, as Debian requires:
#   packaging/debian-changelog.sh CHANGELOG.md MAINTAINER > changelog
set -eu
awk -v who="$2" '
    FNR == NR { if (/^## \[[0-9]/) dates[++releases] = $4; next }
    function sign(    older, k, cmd, stamp) {
        if (version == "") return
        older = 0
        for (k = release + 1; k <= releases; k++) if (dates[k] == date) older++
        cmd = sprintf("LC_ALL=C date -u -R -d \"%s %02d:%02d UTC\"", date, int(older / 60), older % 60)
        cmd | getline stamp; close(cmd)
        printf "\n -- %s  %s\n\n", who, stamp
    }
    /^## \[/ {
        sign()
        version = ""
        if ($0 !~ /^## \[[0-9]/) next
        release++
        version = $2; gsub(/[\[\]]/, "", version); date = $4
        printf "pairhunt (%s) unstable; urgency=medium\n\n", version
        next
    }
    version == "" { next }
    /^- / { sub(/^- /, ""); printf "  * %s\n", $0; next }
    /^  [^ ]/ { sub(/^  /, ""); printf "    %s\n", $0; next }
    END { sign() }
' "$1" "$1"
