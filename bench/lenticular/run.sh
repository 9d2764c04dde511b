#!/bin/sh
# Runs every lenticular benchmark in a process of its own, so that each
# peak memory belongs to that benchmark alone. Usage: run.sh BUILD_DIR
set -eu
dir=${1:-build}/bench/lenticular
for b in 'BM_Interlace/0/' 'BM_Interlace/1/' 'BM_ImageMagickInterlace/0/' 'BM_ImageMagickInterlace/1/'; do
  "$dir/bench_interlace" --benchmark_filter="^$b" 2>&1 | grep -E '^BM_|rror'
done
for size in 0 1; do
  for b in PrintByLayer LeftViewBanded LeftViewWhole PrintByLayerToTiff; do
    "$dir/bench_print" --benchmark_filter="^BM_$b/$size/" 2>&1 | grep -E '^BM_|rror'
  done
done
# The poster with depth maps: its CPU time over the flat poster's is the
# figure to watch (at most 2).
for maps in 0 1 2; do
  "$dir/bench_depthmap" --benchmark_filter="^BM_PosterWithDepthMaps/$maps/" 2>&1 | grep -E '^BM_|rror'
done
