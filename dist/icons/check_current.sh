#!/bin/bash
# Fails when a committed PNG no longer matches what its SVG renders to: an edited drawing whose
# PNGs were not regenerated with render.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$here/render.sh" "$tmp"
status=0
for png in "$tmp"/zrv-*.png; do
    name="$(basename "$png")"
    # Differing pixels, allowing for anti-aliasing noise between renderer builds.
    diff="$(compare -metric AE -fuzz 3% "$png" "$here/$name" null: 2>&1 || true)"
    if [[ "$diff" != "0" ]]; then
        echo "$name differs from its SVG in $diff pixels; run dist/icons/render.sh"
        status=1
    fi
done
exit "$status"
