#!/usr/bin/env bash
# Remakes the sample TIFF files in this folder: the native build's draw_samples draws them
# (samples/draw_samples.cpp lists them), and libtiff's tiffcp compresses the one that is LZW by
# libtiff alone. The output is the same on every run.
#   make_samples.sh write   build draw_samples, draw, and replace the samples
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/../cmake/run_common.sh"

write_samples() {
  build native draw_samples
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  build/native/bin/draw_samples "$work"
  tiffcp -L -c lzw -r 150 "$work/mandelbrot-source.tif" samples/palette-8bit-lzw.tif
  local name
  for name in towns-32768colours-lzw towns-16colours builtin-16colours rgb-24bit bilevel-odd-width; do
    cp "$work/$name.tif" "samples/$name.tif"
  done
  echo "samples written to $root/samples"
}

case "${1:-}" in
  write)
    cmake/packages.sh install native
    write_samples
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
