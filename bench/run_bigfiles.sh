#!/bin/sh
# Whole-process time and peak memory of the commands big projects lean on,
# each beside its ImageMagick equivalent where there is one, and the ratios
# between them. Usage: run_bigfiles.sh BUILD_DIR [WORK_DIR]
# Makes its inputs (a 4000 x 6000 PSD of three layers, a 6000 x 4000 photo)
# in WORK_DIR (default: a temporary folder, removed at the end).
set -eu
build=$(cd "${1:-build}" && pwd)
cli="$build/cli/vemo-cli"
work=${2:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
export QT_QPA_PLATFORM=offscreen

# measure NAME COMMAND...: prints NAME, seconds, CPU seconds (user + sys) and
# peak MiB; keeps seconds in $secs and CPU seconds in $cpu. On a shared
# machine the CPU seconds are the figures to compare.
measure() {
  name=$1
  shift
  /usr/bin/time -f '%e %M %U %S' -o time.out "$@" >/dev/null 2>err.out || { echo "$name failed:"; cat err.out; exit 1; }
  report "$name"
}
report() {
  secs=$(cut -d' ' -f1 time.out)
  cpu=$(awk '{printf "%.2f", $3 + $4}' time.out)
  mib=$(awk '{printf "%.0f", $2 / 1024}' time.out)
  printf '%-44s %8.2f s %6.2f s CPU %6s MiB\n' "$1" "$secs" "$cpu" "$mib"
  peak=$mib
}
# As measure, but a command that fails (ImageMagick's size limits) is noted, not fatal.
try_measure() {
  name=$1
  shift
  if /usr/bin/time -f '%e %M %U %S' -o time.out "$@" >/dev/null 2>err.out; then
    report "$name"
  else
    printf '%-44s not measured: %s\n' "$name" "$(head -n 1 err.out)"
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

[ -f f.psd ] || convert \( -size 4000x6000 gradient:red-blue \) \( -size 4000x6000 plasma:fractal -blur 0x2 \) \
  \( -size 3000x4000 gradient:green-yellow \) \( -size 2000x1000 xc:orange \) f.psd
[ -f photo.jpg ] || convert 'f.psd[1]' -rotate 90 -quality 95 photo.jpg

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
measure "convert f.psd null: (ImageMagick)" convert f.psd null:
im=$cpu
rm -f big.vmx
"$cli" new big.vmx >/dev/null
measure "import of the 4000x6000x3 PSD" "$cli" import big.vmx f.psd
echo "  import / ImageMagick read, CPU: $(ratio "$cpu" "$im") (at most 1.5); project $(stat -c %s big.vmx) bytes"

convert -size 8x8 xc:gray small.png
cp big.vmx loaded.vmx
measure "info on it (headers only)" "$cli" info big.vmx
echo "  info: $secs s, $peak MiB (under 0.5 s and 100 MiB)"
measure "load, add a small photo, save (import)" "$cli" import loaded.vmx small.png

"$cli" demo demo.vmx >/dev/null
measure "export --left --dpi 2880 of the demo (PNG)" "$cli" export demo.vmx --left --dpi 2880 left.png
measure "export --left --dpi 2880 of the demo (JPEG)" "$cli" export demo.vmx --left --dpi 2880 left.jpg
echo "  peak: $peak MiB (under 400)"
rm -f left.png left.jpg

rm -f pair.vmx
"$cli" new pair.vmx --width 20 --height 13.3334 >/dev/null
"$cli" import pair.vmx photo.jpg >/dev/null 2>&1
measure "export --pair of a 6000x4000 pair" "$cli" export pair.vmx --pair pair.jpg
echo "  peak: $peak MiB (under 300)"
try_measure "convert 6000x4000 JPEG to JPEG (ImageMagick)" convert photo.jpg -quality 100 im.jpg
rm -f pair.jpg im.jpg

# A 6000 x 4000 pair at 150 dpi, so the anaglyph is 6000 x 4000 as ImageMagick's.
[ -f left.jpg ] || convert photo.jpg -density 150 -units PixelsPerInch -quality 95 left.jpg
[ -f right.jpg ] || convert left.jpg -roll +40+0 -quality 95 right.jpg
rm -f stereo.vmx
"$cli" new stereo.vmx --width 40 --height 26.6667 >/dev/null
"$cli" import stereo.vmx left.jpg right.jpg --pair yes >/dev/null 2>&1
measure "composite -stereo of the pair (ImageMagick)" composite -stereo +0 left.jpg right.jpg im.jpg
im=$cpu
measure "export --anaglyph of the pair from a project" "$cli" export stereo.vmx --anaglyph anaglyph.jpg
echo "  anaglyph / ImageMagick, CPU: $(ratio "$cpu" "$im") (at most 1.0); project $(stat -c %s stereo.vmx) bytes"
rm -f im.jpg anaglyph.jpg

# Project load in process (three 4000 x 6000 pictures), CPU of the whole
# process; compare with the same line from an older build.
bench="$build/bench/model/bench_projectfile"
if [ -x "$bench" ]; then
  "$bench" --benchmark_filter='BM_LoadProject|BM_SaveNewPictures' 2>/dev/null | grep '^BM_' | sed 's/^/  /'
fi

measure "poster 24x36 in at 720 dpi as JPEG" "$cli" interlace demo.vmx --dpi 720 --lpi 60 --size 24x36 --yes -o poster.jpg
jpeg=$secs
for codec in deflate lzw none; do
  measure "poster as TIFF, $codec" "$cli" interlace demo.vmx --dpi 720 --lpi 60 --size 24x36 --yes --compression $codec -o poster.tif
  echo "  TIFF $codec / JPEG: $(ratio "$secs" "$jpeg")$([ $codec = deflate ] && echo ' (default; at most 1.5)')"
done
try_measure "convert the poster JPEG to LZW TIFF (ImageMagick)" convert poster.jpg -compress lzw im.tif
rm -f poster.jpg poster.tif im.tif

rm -rf frames
measure "frames: 15 preview frames of the demo" "$cli" frames demo.vmx frames
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
