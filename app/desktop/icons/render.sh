#!/usr/bin/env bash
# Renders the pixel sizes of the program's icon from its scalable picture
# app/gui/resources/PeltoUpdater.svg (ImageMagick).
# The results are committed; run again after changing the picture.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    convert -background none ../../gui/resources/PeltoUpdater.svg -resize "${size}x${size}" -depth 8 \
        "pelto-updater-$size.png"
done
