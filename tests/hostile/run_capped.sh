#!/bin/bash
# Every crafted file through the vemo-cli commands that read it, each run
# under a 2 GB address-space cap: a command must end cleanly (0, or 1 with
# a message on stderr and nothing on stdout), never crash, never be killed.
# Prints the time and peak memory of every run.
set -u
cli=$1
make=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$make" "$dir" || exit 1
failures=0
run() {
    local name=$1; shift
    local out="$dir/out.txt" err="$dir/err.txt" times="$dir/time.txt"
    /usr/bin/time -f "%e %M" -o "$times" prlimit --as=2147483648 "$cli" "$@" >"$out" 2>"$err"
    local rc=$?
    local verdict=ok
    if [ $rc -ne 0 ] && [ $rc -ne 1 ]; then verdict="exit $rc"
    elif [ $rc -eq 1 ] && [ ! -s "$err" ]; then verdict="failed without a message"
    elif [ $rc -eq 1 ] && [ -s "$out" ]; then verdict="failed with output on stdout"
    fi
    read -r secs kb < <(tail -n 1 "$times") || { secs=?; kb=?; }
    printf '%-34s %-10s %6s s %8s KB  %s  %s\n' "$name" "${*:1:1}" "$secs" "$kb" "$verdict" "$(head -c 160 "$err" | tr '\n' ' ')"
    [ "$verdict" = ok ] || failures=$((failures + 1))
}
for f in "$dir"/*; do
    base=$(basename "$f")
    case "$base" in
    base.vmx|out.*|err.txt|time.txt) ;;
    *.vmx)
        # The loader brings a canvas claimed in millions of inches back to
        # the largest one allowed; at 4000 dpi even that cannot be drawn.
        dpi=300
        [ "$base" = huge-canvas.vmx ] && dpi=4000
        run "$base" info "$f"
        run "$base" export --left "$f" "$dir/out.png" --dpi "$dpi"
        run "$base" interlace "$f" --dpi "$dpi" -o "$dir/out.tif" --yes
        run "$base" animate "$f" "$dir/out.gif"
        run "$base" frames "$f" "$dir/frames"
        ;;
    *.vmt)
        run "$base" info "$f"
        cp "$dir/base.vmx" "$dir/target.vmx"
        run "$base" import "$dir/target.vmx" "$f"
        ;;
    *)
        cp "$dir/base.vmx" "$dir/target.vmx"
        run "$base" import "$dir/target.vmx" "$f"
        run "$base" depthmap "$dir/target.vmx" --layer photo --from "$f" --near -5 --far 0
        ;;
    esac
done
echo "$failures runs failed"
[ $failures -eq 0 ]
