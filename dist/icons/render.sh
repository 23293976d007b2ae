#!/bin/bash
# Regenerates the committed PNG icons (needs rsvg-convert, package librsvg2-bin): the small sizes
# from the pixel-aligned zrv-small.svg, the others from zrv.svg.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    src=zrv.svg
    ((size <= 24)) && src=zrv-small.svg
    rsvg-convert --width "$size" --height "$size" --format png "$src" --output "zrv-$size.png"
done
