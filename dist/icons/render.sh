#!/bin/bash
# Regenerates the committed icons: the PNGs (needs rsvg-convert, package librsvg2-bin), the small
# sizes from the pixel-aligned zrv-small.svg, the others from zrv.svg; and the Windows icon
# zrv.ico (needs icotool, package icoutils) with the sizes Windows asks for at 100 to 250 % scale,
# 256 stored as PNG.
# Usage: render.sh [OUTPUT_DIR], by default next to the SVGs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here}"
render() {  # render SIZE OUTPUT
    local src=zrv.svg
    (($1 <= 24)) && src=zrv-small.svg
    rsvg-convert --width "$1" --height "$1" --format png "$here/$src" --output "$2"
}
for size in 16 22 24 32 48 64 128 256; do
    render "$size" "$out/zrv-$size.png"
done
ico_sizes=(16 20 24 32 40 48 64)
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ico_pngs=()
for size in "${ico_sizes[@]}"; do
    render "$size" "$tmp/ico-$size.png"
    ico_pngs+=("$tmp/ico-$size.png")
done
render 256 "$tmp/ico-256.png"
icotool --create --output "$out/zrv.ico" "${ico_pngs[@]}" --raw="$tmp/ico-256.png"
