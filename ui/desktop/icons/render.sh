#!/usr/bin/env bash
# Renders the pixel sizes of the program's icon from its scalable picture (ImageMagick).
# The results are committed; run again after changing pelto-updater.svg.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    convert -background none pelto-updater.svg -resize "${size}x${size}" -depth 8 \
        "pelto-updater-$size.png"
done
