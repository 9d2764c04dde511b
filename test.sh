#!/usr/bin/env bash
# Builds Vemo with its tests (and benchmarks, unless VEMO_BENCH=OFF) into
# build/test and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh

BUILD=${VEMO_BUILD_DIR:-build/test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMO_TESTS=ON -DVEMO_BENCH="${VEMO_BENCH:-ON}"
cmake --build "$BUILD" -j"${VEMO_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 900
