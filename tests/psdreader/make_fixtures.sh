#!/bin/sh
# Layered PSD files written by ImageMagick: named layers, a negative offset,
# alpha, RLE and raw data, 8 and 16 bits, RGB, grayscale and CMYK.
# Usage: make_fixtures.sh CONVERT OUTDIR
set -eu
convert=$1
out=$2
mkdir -p "$out"

make() {
    name=$1
    shift
    # The first image is the merged picture, the others are the layers.
    "$convert" -seed 7 \
        -size 64x48 gradient:khaki-navy \
        \( -size 64x20 gradient:skyblue-white -set label "Sky" -repage +0+0 \) \
        \( -size 30x30 radial-gradient:orange-none -set label "Ball" -repage -10+12 \) \
        \( -size 50x10 plasma:green-yellow -set label "Grass" -repage +20+40 \) \
        \( -size 12x9 pattern:checkerboard -set label "图层 一" -repage +40+5 \) \
        "$@" "$out/$name"
}

make rgb8_rle.psd -depth 8 -compress RLE
make rgb8_raw.psd -depth 8 -compress None
make rgb16_rle.psd -depth 16 -compress RLE
make gray8_rle.psd -colorspace Gray -depth 8 -compress RLE
make gray16_raw.psd -colorspace Gray -depth 16 -compress None
make cmyk8_rle.psd -colorspace CMYK -depth 8 -compress RLE
