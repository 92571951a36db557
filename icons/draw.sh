#!/usr/bin/env bash
# Draws the Quorvane emblem (a white Q on a rounded square with a blue-to-teal gradient, the
# corners transparent) once at 1024 px and writes every icon file from it:
#   32x32.png, 128x128.png, 128x128@2x.png (256 px), icon.ico, icon.icns.
# All PNGs are 8-bit RGBA (colour type 6) without gamma, colour-profile or time chunks, so every
# decoder reads the same bytes. Needs ImageMagick's convert and python3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

master="$work/master.png"
convert \
  \( -size 1024x1024 gradient:'#4338CA-#0D9488' \) \
  \( -size 1024x1024 xc:black -fill white -draw 'roundrectangle 16,16 1007,1007 224,224' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill none -stroke white -strokewidth 124 \
  -draw 'circle 500,488 500,214' \
  -draw 'stroke-linecap round line 612,600 792,780' \
  "PNG32:$master"

png_options=(-strip -define png:exclude-chunks=bKGD,cHRM,gAMA,iCCP,sRGB,tEXt,tIME,zTXt
             -define png:compression-level=9)

# One PNG per pixel size, all scaled from the master.
for size in 16 24 32 48 64 128 256 512; do
  convert "$master" -filter Lanczos -resize "${size}x${size}" "${png_options[@]}" \
    "PNG32:$work/$size.png"
done

cp "$work/32.png" "$here/32x32.png"
cp "$work/128.png" "$here/128x128.png"
cp "$work/256.png" "$here/128x128@2x.png"
python3 "$here/pack.py" "$work" "$here/icon.ico" "$here/icon.icns"
