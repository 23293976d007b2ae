#!/bin/bash
# Checks of the manual pages: each is ASCII (other characters as \[uXXXX], which groff reads
# without a preprocessor), formats without a single warning of groff's and names the project's
# version; the page of zrv-cli names every option and command that `zrv-cli --help` lists.
# Usage: check.sh VERSION ZRV_CLI PAGE...
set -euo pipefail
source "$(dirname "$0")/../../tests/checks.sh"
version="$1" cli="$2"
shift 2

for page in "$@"; do
    name="$(basename "$page")"
    check "$name: ASCII only" "" "$(LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" | head -n3)"
    check "$name: groff -man -ww warnings" "" "$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
    check "$name: man -l warnings" "" "$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    check "$name: version in the title line" "yes" \
        "$(yes_no grep -q "^\\.TH .* \"zrv $version\" " "$page")"
done

cli_page=""
for page in "$@"; do [[ "$(basename "$page")" == zrv-cli.1 ]] && cli_page="$page"; done
check "zrv-cli.1 among the pages" "yes" "$([[ -n "$cli_page" ]] && echo yes || echo no)"
if [[ -n "$cli_page" ]]; then
    # The page as a reader sees it, without hyphenation or adjustment, so a word stays whole.
    text="$(groff -man -Tutf8 -P-cbou -rHY=0 -dAD=l "$cli_page" 2>/dev/null)"
    help="$("$cli" --help)"
    words="$(grep -oE -- '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' <<<"$help" | tr -d ' ,' | sort -u)"
    check "zrv-cli --help lists options" "yes" "$([[ -n "$words" ]] && echo yes || echo no)"
    for word in $words; do
        check "zrv-cli.1 names $word" "yes" "$(yes_no grep -qe "$word\\b" <<<"$text")"
    done
    commands="$(awk '/^Commands:/ {listed = 1; next} /^$/ {listed = 0}
        listed && /^  [a-z]/ {print $1}' <<<"$help")"
    check "zrv-cli --help lists commands" "yes" "$([[ -n "$commands" ]] && echo yes || echo no)"
    for command in $commands; do
        check "zrv-cli.1 names the command $command" "yes" \
            "$(yes_no grep -qE "zrv-cli $command\\b" <<<"$text")"
    done
fi

checks_done
