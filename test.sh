#!/usr/bin/env bash
# ./test.sh  installs what is missing, builds and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
BUILD_DIR=${KRONEL_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KRONEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" --timeout 600
