#!/usr/bin/env bash
# Builds Vemo in Release and starts it on the demo project.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh

BUILD=${VEMO_BUILD_DIR:-build/release}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEMO_TESTS=OFF -DVEMO_BENCH=OFF
cmake --build "$BUILD" -j"$(nproc)"

DEMO="$BUILD/demo.vmx"
"$BUILD/cli/vemo-cli" demo "$DEMO"
if [ -x "$BUILD/app/vemo" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting under Xvfb." >&2
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD/app/vemo" "$DEMO" "$@"
  fi
  exec "$BUILD/app/vemo" "$DEMO" "$@"
fi
"$BUILD/cli/vemo-cli" info "$DEMO"
