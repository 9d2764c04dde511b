#!/bin/bash
# Runs every vemo-cli example of the README as it is written there, one
# after the other in a scratch folder, and fails when any of them fails.
# The examples name four files a user brings along; they are made here
# first: a photograph, a PSD file, a stereo camera file and a contour set.
#
#   readme_examples.sh VEMO_CLI README.md LAYERED.psd

set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 VEMO_CLI README.md LAYERED.psd" >&2
    exit 2
fi
cli=$(realpath "$1")
readme=$(realpath "$2")
psd=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$cli" "$work/bin/vemo-cli"
export PATH="$work/bin:$PATH"
cd "$work" || exit 1

# What the user brings: a photograph, a layered PSD file, and a contour
# round the red ball's highlight in the ball group's picture (its pixels).
if ! vemo-cli demo scratch.vmx >/dev/null 2>&1 || ! vemo-cli export scratch.vmx --left photo.jpg --dpi 30 >/dev/null 2>&1; then
    echo "could not make photo.jpg" >&2
    exit 1
fi
cp "$psd" scene.psd
# A stereo camera file: the demo's two views as two JPEGs one after the
# other, the way such cameras store them (the reader finds the second one).
if ! vemo-cli export scratch.vmx --left camera-l.jpg --dpi 100 >/dev/null 2>&1 ||
   ! vemo-cli export scratch.vmx --right camera-r.jpg --dpi 100 >/dev/null 2>&1; then
    echo "could not make camera.mpo" >&2
    exit 1
fi
cat camera-l.jpg camera-r.jpg > camera.mpo
cat > contour.json <<'JSON'
{"anchorCount": 12, "nextId": 12, "anchors": [
  {"id": 0, "front": [135.0, 340.0], "side": [145.0, 340.0], "prev": -1, "next": 1, "branch": -1, "joinTo": -1},
  {"id": 1, "front": [129.6, 360.0], "side": [139.6, 360.0], "prev": 0, "next": 2, "branch": -1, "joinTo": -1},
  {"id": 2, "front": [115.0, 374.6], "side": [125.0, 374.6], "prev": 1, "next": 3, "branch": -1, "joinTo": -1},
  {"id": 3, "front": [95.0, 380.0], "side": [105.0, 380.0], "prev": 2, "next": 4, "branch": -1, "joinTo": -1},
  {"id": 4, "front": [75.0, 374.6], "side": [85.0, 374.6], "prev": 3, "next": 5, "branch": -1, "joinTo": -1},
  {"id": 5, "front": [60.4, 360.0], "side": [70.4, 360.0], "prev": 4, "next": 6, "branch": -1, "joinTo": -1},
  {"id": 6, "front": [55.0, 340.0], "side": [65.0, 340.0], "prev": 5, "next": 7, "branch": -1, "joinTo": -1},
  {"id": 7, "front": [60.4, 320.0], "side": [70.4, 320.0], "prev": 6, "next": 8, "branch": -1, "joinTo": -1},
  {"id": 8, "front": [75.0, 305.4], "side": [85.0, 305.4], "prev": 7, "next": 9, "branch": -1, "joinTo": -1},
  {"id": 9, "front": [95.0, 300.0], "side": [105.0, 300.0], "prev": 8, "next": 10, "branch": -1, "joinTo": -1},
  {"id": 10, "front": [115.0, 305.4], "side": [125.0, 305.4], "prev": 9, "next": 11, "branch": -1, "joinTo": -1},
  {"id": 11, "front": [129.6, 320.0], "side": [139.6, 320.0], "prev": 10, "next": -1, "branch": -1, "joinTo": 0}
]}
JSON

# The examples: the lines that call vemo-cli in the first sh block after
# the headings of the first lenticular print and of the command-line tool,
# without their comments.
examples=$(awk '/^## / { section = /^## (Your first lenticular print|The command-line tool)/; taken = 0 }
                section && !taken && /^```sh/ { block = 1; next }
                block && /^```/ { block = 0; taken = 1; next }
                block && /^vemo-cli / { print }' "$readme")
count=0
failed=0
while IFS= read -r line; do
    command=${line%%  #*}
    command=${command%"${command##*[![:space:]]}"}
    count=$((count + 1))
    (eval "$command") </dev/null >stdout.log 2>stderr.log
    status=$?
    if [ "$status" -eq 0 ]; then
        echo "ok: $command"
    else
        failed=$((failed + 1))
        echo "FAILED ($status): $command"
        tr '\r' '\n' < stderr.log | tail -n 5
    fi
done <<< "$examples"

if [ "$count" -lt 10 ]; then
    echo "only $count examples found in $readme" >&2
    exit 1
fi
echo "$count examples, $failed failed"
[ "$failed" -eq 0 ]
