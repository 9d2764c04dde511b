#!/usr/bin/env bash
# Builds Vemo in Release into build/release and starts it on the demo
# project. Without a display it starts nothing: it shows the demo project
# as JSON and says how to go on.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh

BUILD=${VEMO_BUILD_DIR:-build/release}
# Build messages go to stderr: without a display, stdout is the demo's JSON.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${VEMO_BUILD_TYPE:-Release}" -DVEMO_TESTS=OFF -DVEMO_BENCH=OFF >&2
cmake --build "$BUILD" -j"${VEMO_JOBS:-$(nproc)}" >&2

# The demo is written once: what is saved into it stays. Delete the file
# for a fresh one.
DEMO="$BUILD/demo.vmx"
if [ ! -e "$DEMO" ]; then
  "$BUILD/cli/vemo-cli" demo "$DEMO"
fi
if [ -x "$BUILD/app/vemo" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD/app/vemo" "$DEMO" "$@"
fi
cat >&2 <<TEXT
run.sh: no display, so the program is not started. The demo project is
$DEMO, printed below as JSON. On a desktop, open it with
  $BUILD/app/vemo $DEMO
Without one, vemo-cli makes every picture, for example
  $BUILD/cli/vemo-cli export $DEMO --anaglyph anaglyph.jpg
and xvfb-run -a $BUILD/app/vemo $DEMO runs the program invisibly.
TEXT
"$BUILD/cli/vemo-cli" info "$DEMO"
