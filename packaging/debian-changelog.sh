#!/bin/sh
# Writes CHANGELOG.md's releases as a Debian changelog, newest first, each
# item a "*" entry, each release signed on its date:
#   packaging/debian-changelog.sh CHANGELOG.md MAINTAINER > changelog
set -eu
awk -v who="$2" '
    function sign() {
        if (version == "") return
        cmd = "LC_ALL=C date -u -R -d " date; cmd | getline stamp; close(cmd)
        printf "\n -- %s  %s\n\n", who, stamp
    }
    /^## \[/ {
        sign()
        version = $2; gsub(/[\[\]]/, "", version); date = $4
        printf "pairhunt (%s) unstable; urgency=medium\n\n", version
        next
    }
    version == "" { next }
    /^- / { sub(/^- /, ""); printf "  * %s\n", $0; next }
    /^  [^ ]/ { sub(/^  /, ""); printf "    %s\n", $0; next }
    END { sign() }
' "$1"
