#!/usr/bin/env bash
# ./run.sh [PATH...]  installs what is missing, builds and starts Kronel.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
BUILD_DIR=${KRONEL_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target kronel -j"$(nproc)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "Kein Display gefunden (DISPLAY ist leer). Start unter einem virtuellen Display: xvfb-run -a $0${*:+ $*}" >&2
  exit 1
fi
# Relative paths stay relative to the caller's working directory.
cd "$OLDPWD"
exec "$(dirname "$0")/$BUILD_DIR/app/kronel" "$@"
