#!/bin/bash
# Regenerates the committed PNG icons from zrv.svg (needs rsvg-convert, package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png zrv.svg --output "zrv-$size.png"
done
