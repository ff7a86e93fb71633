#!/usr/bin/env bash
# scripts/build-qt-mingw.sh PREFIX  builds the Qt that scripts/windows.sh cross-builds against: Qt 6.4.2 for
# x86_64-w64-mingw32 from Debian 12's qt6-base source and Qt's qtsvg at its v6.4.2 tag, installed into
# PREFIX together with the toolchain file, and exiv2 beside it (scripts/build-exiv2-mingw.sh). About 45
# minutes on two cores; the archive
# qt-6.4.2-mingw-w64-x86_64.tar.xz in shared/toolchains/ is the same Qt, packed (tar -C "$(dirname PREFIX)"
# -cJf ... "$(basename PREFIX)").
#
# KRONEL_QT_BUILD_DIR: where sources and build trees go (default: a new temporary folder).
# KRONEL_QTSVG_SOURCE: an unpacked qtsvg 6.4.2 source tree to use instead of cloning it.
set -euo pipefail
(($# == 1)) || { echo "usage: $0 PREFIX" >&2; exit 2; }
PREFIX=$(realpath -m "$1")
SCRIPTS=$(cd "$(dirname "$0")" && pwd)
WORK=${KRONEL_QT_BUILD_DIR:-$(mktemp -d -t kronel-qt-mingw-XXXXXX)}
mkdir -p "$WORK" "$PREFIX"
WORK=$(cd "$WORK" && pwd)
JOBS=${KRONEL_JOBS:-$(nproc)}
say() { echo "build-qt-mingw.sh: $*"; }

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools cmake ninja-build qt6-base-dev qt6-base-dev-tools
          dpkg-dev git xz-utils perl python3)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  # Another apt-get (an unattended upgrade, a second set-up) may hold the dpkg lock: wait for it.
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- sources --------------------------------------------------------------------------------------------
cd "$WORK"
if ! ls qt6-base_6.4.2*.orig.tar.xz >/dev/null 2>&1; then
  if ! grep -rqs "^\(deb-src\|Types:.*deb-src\)" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    say "adding a deb-src entry for Debian 12"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\n' |
      $SUDO tee /etc/apt/sources.list.d/kronel-deb-src.sources >/dev/null
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  fi
  apt-get source --download-only qt6-base
fi
ls qt6-base_6.4.2*.orig.tar.xz >/dev/null || { say "apt-get source gave no qt6-base 6.4.2" >&2; exit 1; }
rm -rf qtbase-src
mkdir qtbase-src
tar -C qtbase-src --strip-components=1 -xf qt6-base_6.4.2*.orig.tar.xz

# 6.4.2's Windows platform plugin does not build with OpenGL and Direct2D switched off without these.
windows_plugin=qtbase-src/src/plugins/platforms/windows
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$windows_plugin/qwindowswindow.cpp"
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  "$windows_plugin/qwindowsintegration.cpp"
[[ $(grep -c "QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)" "$windows_plugin/qwindowswindow.cpp") == 2 ]] ||
  { say "the dynamicgl change did not apply twice" >&2; exit 1; }
[[ $(grep -c "QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)" "$windows_plugin/qwindowsintegration.cpp") == 2 ]] ||
  { say "the directwrite3 change did not apply twice" >&2; exit 1; }

if [[ -n ${KRONEL_QTSVG_SOURCE:-} ]]; then
  QTSVG=$(cd "$KRONEL_QTSVG_SOURCE" && pwd)
else
  QTSVG=$WORK/qtsvg-src
  if [[ ! -f $QTSVG/CMakeLists.txt ]]; then
    rm -rf "$QTSVG"
    git clone --depth 1 --branch v6.4.2 https://code.qt.io/qt/qtsvg.git "$QTSVG" ||
      git clone --depth 1 --branch v6.4.2 https://github.com/qt/qtsvg.git "$QTSVG"
  fi
fi

# --- toolchain file -------------------------------------------------------------------------------------
cat >"$PREFIX/mingw-w64-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# --- qtbase ---------------------------------------------------------------------------------------------
say "configuring qtbase (log: $WORK/qtbase-configure.log)"
cmake -G Ninja -S qtbase-src -B build-qtbase \
  -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw-w64-toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_dbus_linked=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_direct2d1_1=OFF -DFEATURE_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_pkg_config=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
  >"$WORK/qtbase-configure.log" || { tail -40 "$WORK/qtbase-configure.log"; exit 1; }
say "building qtbase"
ninja -C build-qtbase -j"$JOBS"
cmake --install build-qtbase >/dev/null

# --- qtsvg ----------------------------------------------------------------------------------------------
say "configuring qtsvg"
"$PREFIX/bin/qt-cmake" -G Ninja -S "$QTSVG" -B build-qtsvg \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PREFIX/mingw-w64-toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  >"$WORK/qtsvg-configure.log" || { tail -40 "$WORK/qtsvg-configure.log"; exit 1; }
say "building qtsvg"
ninja -C build-qtsvg -j"$JOBS"
cmake --install build-qtsvg >/dev/null

for f in bin/qt-cmake bin/Qt6Core.dll bin/Qt6Widgets.dll bin/Qt6Svg.dll plugins/platforms/qwindows.dll \
         plugins/platforms/qoffscreen.dll plugins/styles/qwindowsvistastyle.dll plugins/iconengines/qsvgicon.dll; do
  [[ -e $PREFIX/$f ]] || { say "$PREFIX/$f is missing after the build" >&2; exit 1; }
done
# --- exiv2 ----------------------------------------------------------------------------------------------
KRONEL_EXIV2_BUILD_DIR=$WORK/exiv2 KRONEL_JOBS=$JOBS "$SCRIPTS/build-exiv2-mingw.sh" "$PREFIX"
say "Qt and exiv2 for mingw-w64 are in $PREFIX"
