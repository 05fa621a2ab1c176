#!/bin/sh
# Renders the demo server's PNG artwork from the SVG sources beside it
# (rsvg-convert), reduced to a small palette (ImageMagick) to keep the
# committed files small.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
for source in "$here"/svg/*.svg; do
  name="$(basename "$source" .svg)"
  rsvg-convert "$source" -o "$here/$name.png"
  convert "$here/$name.png" -strip -dither None -colors 64 "PNG8:$here/$name.png"
done
