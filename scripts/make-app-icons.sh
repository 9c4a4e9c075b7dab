#!/usr/bin/env bash
# Renders packaging/icons/orvanta.svg into the PNG sizes of the hicolor theme
# (needs rsvg-convert from librsvg2-bin). The PNGs are committed, so building
# does not need it.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for s in 16 24 32 48 64 128 256; do
  mkdir -p "${s}x${s}"
  rsvg-convert -w "$s" -h "$s" orvanta.svg -o "${s}x${s}/orvanta.png"
done
