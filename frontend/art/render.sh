#!/bin/sh
# Renders the page's PNG artwork from the SVG sources here into ../public.
# Run once after changing a source; the PNGs are committed.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# render SOURCE WIDTH HEIGHT TARGET [FORMAT [convert options...]]
render() {
  source=$1 width=$2 height=$3 target=$4 format=${5:-PNG32}
  shift 4
  [ $# -gt 0 ] && shift
  rsvg-convert -w "$width" -h "$height" "$source" -o "$tmp/out.png"
  convert "$tmp/out.png" -strip "$@" "$format:../public/$target"
}

render ewk_icon.svg 92 92 vexa/ewk_icon.png
render ewk_logo.svg 560 296 vexa/ewk_logo.png
render hero-bg.svg 440 140 hero-bg.png
render ewk_icon.svg 192 192 icon-192.png
render ewk_icon.svg 256 256 game-icon.png
render background.svg 641 380 vexa/vexa-bg.png PNG8 -colors 48
