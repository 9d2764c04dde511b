#!/bin/sh
# Runs every lenticular benchmark in a process of its own, so that each
# peak memory belongs to that benchmark alone. Usage: run.sh BUILD_DIR
set -eu
dir=${1:-build}/bench/lenticular
for b in 'BM_Interlace/0/' 'BM_Interlace/1/' 'BM_ImageMagickInterlace/0/' 'BM_ImageMagickInterlace/1/'; do
  "$dir/bench_interlace" --benchmark_filter="^$b" 2>&1 | grep -E '^BM_|rror'
done
for size in 0 1; do
  for b in PrintByLayer LeftViewBanded LeftViewWhole PrintByLayerToTiff PrintByLayerToCmykTiff; do
    "$dir/bench_print" --benchmark_filter="^BM_$b/$size/" 2>&1 | grep -E '^BM_|rror'
  done
done
# The 48 × 96-inch CMYK poster: a BigTIFF past 4 GB, in bounded memory.
"$dir/bench_print" --benchmark_filter="^BM_PrintByLayerToCmykTiff/2/" 2>&1 | grep -E '^BM_|rror'
# The poster with depth maps; BM_MappedOverFlat's ratio (CPU time of the
# poster with a mapped layer over the flat one) is the figure to watch.
for b in 'BM_PosterWithDepthMaps/0/' 'BM_PosterWithDepthMaps/1/' 'BM_PosterWithDepthMaps/2/' 'BM_MappedOverFlat/'; do
  "$dir/bench_depthmap" --benchmark_filter="^$b" 2>&1 | grep -E '^BM_|rror'
done
