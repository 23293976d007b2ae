#!/bin/bash
# Regenerates the committed PNG icons (needs rsvg-convert, package librsvg2-bin): the small sizes
# from the pixel-aligned zrv-small.svg, the others from zrv.svg.
# Usage: render.sh [OUTPUT_DIR], by default next to the SVGs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here}"
for size in 16 22 24 32 48 64 128 256; do
    src=zrv.svg
    ((size <= 24)) && src=zrv-small.svg
    rsvg-convert --width "$size" --height "$size" --format png "$here/$src" \
        --output "$out/zrv-$size.png"
done
