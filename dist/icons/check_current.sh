#!/bin/bash
# Fails when a committed icon no longer matches what its SVG renders to: an edited drawing whose
# PNGs or Windows icon were not regenerated with render.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/fresh" "$tmp/committed-ico" "$tmp/fresh-ico"
"$here/render.sh" "$tmp/fresh"
status=0
same() {  # same FRESH COMMITTED NAME
    # Differing pixels, allowing for anti-aliasing noise between renderer builds.
    local diff
    diff="$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true)"
    if [[ "$diff" != "0" ]]; then
        echo "$3 differs from its SVG in $diff pixels; run dist/icons/render.sh"
        status=1
    fi
}
for png in "$tmp/fresh"/zrv-*.png; do
    same "$png" "$here/$(basename "$png")" "$(basename "$png")"
done
# The Windows icon image by image: the same sizes, each matching its fresh rendering.
icotool --extract --output "$tmp/committed-ico" "$here/zrv.ico"
icotool --extract --output "$tmp/fresh-ico" "$tmp/fresh/zrv.ico"
committed="$(icotool --list "$here/zrv.ico" | grep -o -- '--width=[0-9]*' | sort)"
fresh="$(icotool --list "$tmp/fresh/zrv.ico" | grep -o -- '--width=[0-9]*' | sort)"
if [[ "$committed" != "$fresh" ]]; then
    echo "zrv.ico holds other sizes than render.sh makes; run dist/icons/render.sh"
    status=1
else
    for png in "$tmp/fresh-ico"/*.png; do
        name="$(basename "$png")"
        same "$png" "$tmp/committed-ico/$name" "zrv.ico image $name"
    done
fi
exit "$status"
