#!/usr/bin/env bash
# Builds the Debian packages vemo, liblamelo1 and liblamelo-dev (installed
# under /usr) into build/packages/. The build itself goes to build/package,
# with -O2 as Debian builds its packages (and as test.sh builds, so ccache
# has most objects already); the packaged files are stripped.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh packaging

BUILD=${VEMO_PACKAGE_BUILD_DIR:-build/package}
OUT=${VEMO_PACKAGE_DIR:-build/packages}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${VEMO_PACKAGE_BUILD_TYPE:-RelWithDebInfo}" -DCMAKE_INSTALL_PREFIX=/usr \
      -DVEMO_TESTS=OFF -DVEMO_BENCH=OFF -DVEMO_ASAN=OFF -DVEMO_FUZZ=OFF
cmake --build "$BUILD" -j"${VEMO_JOBS:-$(nproc)}"
rm -rf "$BUILD/cpack"
cpack --config "$BUILD/CPackConfig.cmake" -B "$(realpath -m "$BUILD/cpack")"
rm -rf "$OUT"
mkdir -p "$OUT"
cp "$BUILD"/cpack/*.deb "$OUT"/
ls -1 "$OUT"/*.deb
