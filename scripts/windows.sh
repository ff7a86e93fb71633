#!/usr/bin/env bash
# scripts/windows.sh [--if-qt]  cross-builds Kronel for 64-bit Windows with mingw-w64, runs every test
# under Wine through ctest and packs Kronel-<version>-win64.zip into the build folder.
#
# The cross Qt comes from $KRONEL_QT_MINGW (the archive or an unpacked prefix), else from the archive in
# shared/toolchains/ beside the repository (or in /work/shared/toolchains/), else it is built with
# scripts/build-qt-mingw.sh (about 40 minutes). With --if-qt a missing cross Qt ends the script
# successfully instead, after saying so: CI uses it.
#
# exiv2 for the photo source comes with a cross Qt built by scripts/build-qt-mingw.sh; for a Qt without it
# (the shared archive) scripts/build-exiv2-mingw.sh builds it once into the build folder and it is kept
# until that script changes.
#
# KRONEL_WIN_BUILD_DIR (default build-win) is the build folder; the unpacked Qt, exiv2, the Wine prefix, the
# zip and the installer live inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
IF_QT=0
[[ ${1:-} == --if-qt ]] && IF_QT=1
BUILD=${KRONEL_WIN_BUILD_DIR:-build-win}
[[ $BUILD == /* ]] || BUILD=$ROOT/$BUILD
QT_ARCHIVE_NAME=qt-6.4.2-mingw-w64-x86_64.tar.xz
QT_DIR_NAME=qt-6.4.2-mingw-w64
JOBS=${KRONEL_JOBS:-2}

say() { echo "windows.sh: $*"; }

# --- the cross Qt ---------------------------------------------------------------------------------------
find_qt_source() {
  if [[ -n ${KRONEL_QT_MINGW:-} ]]; then
    [[ -e $KRONEL_QT_MINGW ]] || { say "KRONEL_QT_MINGW=$KRONEL_QT_MINGW does not exist" >&2; exit 1; }
    echo "$KRONEL_QT_MINGW"
    return
  fi
  # A worktree or a CI clone may sit at different depths below the folder that holds shared/.
  local candidates=("$ROOT/../shared/toolchains" "$ROOT/../../shared/toolchains" /work/shared/toolchains)
  local top
  top=$(git -C "$ROOT" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  [[ -n $top ]] && candidates+=("$(dirname "$(dirname "$top")")/shared/toolchains")
  local c
  for c in "${candidates[@]}"; do
    if [[ -f $c/$QT_ARCHIVE_NAME ]]; then
      echo "$(cd "$c" && pwd)/$QT_ARCHIVE_NAME"
      return 0
    fi
  done
  return 0 # none: the caller decides
}

QT_SOURCE=$(find_qt_source)
if [[ -z $QT_SOURCE && $IF_QT == 1 ]]; then
  say "no cross Qt ($QT_ARCHIVE_NAME) found: Windows leg skipped"
  exit 0
fi

# --- packages -------------------------------------------------------------------------------------------
WIN_PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 ninja-build cmake zip unzip
              qt6-translations-l10n qt6-base-dev-tools xz-utils g++ pkg-config qt6-svg-dev nsis xvfb
              libz-mingw-w64-dev dpkg-dev)
missing=()
for p in "${WIN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  # Another apt-get (an unattended upgrade, a second set-up) may hold the dpkg lock: wait for it.
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

mkdir -p "$BUILD"
if [[ -z $QT_SOURCE ]]; then
  say "no cross Qt found: building it (about 40 minutes)"
  scripts/build-qt-mingw.sh "$BUILD/$QT_DIR_NAME"
  QT_PREFIX=$BUILD/$QT_DIR_NAME
elif [[ -d $QT_SOURCE ]]; then
  QT_PREFIX=$(cd "$QT_SOURCE" && pwd)
else
  QT_PREFIX=$BUILD/$QT_DIR_NAME
  stamp="$QT_SOURCE $(stat -c '%s %Y' "$QT_SOURCE")"
  if [[ ! -x $QT_PREFIX/bin/qt-cmake || $(cat "$BUILD/qt-unpacked" 2>/dev/null) != "$stamp" ]]; then
    say "unpacking $QT_SOURCE"
    rm -rf "$QT_PREFIX" "$BUILD/qt-unpacked"
    tar -C "$BUILD" -xf "$QT_SOURCE"
    [[ -x $QT_PREFIX/bin/qt-cmake ]] || { say "$QT_SOURCE holds no $QT_DIR_NAME/bin/qt-cmake" >&2; exit 1; }
    echo "$stamp" >"$BUILD/qt-unpacked"
  fi
fi
[[ -f $QT_PREFIX/mingw-w64-toolchain.cmake ]] || { say "$QT_PREFIX has no mingw-w64-toolchain.cmake" >&2; exit 1; }

# --- exiv2 ----------------------------------------------------------------------------------------------
if [[ -f $QT_PREFIX/lib/pkgconfig/exiv2.pc ]]; then
  EXIV2_PREFIX=$QT_PREFIX
else
  EXIV2_PREFIX=$BUILD/exiv2-0.27.6-mingw-w64
  recipe=$(sha256sum scripts/build-exiv2-mingw.sh | cut -c1-16)
  if [[ $(cat "$EXIV2_PREFIX/lib/kronel-exiv2.stamp" 2>/dev/null) != *" $recipe" ]]; then
    say "building exiv2 for mingw-w64 into $EXIV2_PREFIX (log: $BUILD/exiv2.log)"
    rm -rf "$EXIV2_PREFIX"
    started=$SECONDS
    KRONEL_JOBS=$JOBS scripts/build-exiv2-mingw.sh "$EXIV2_PREFIX" >"$BUILD/exiv2.log" 2>&1 ||
      { tail -40 "$BUILD/exiv2.log"; say "the exiv2 build failed" >&2; exit 1; }
    say "exiv2 built in $((SECONDS - started)) s"
  fi
fi

# --- Wine -----------------------------------------------------------------------------------------------
# One prefix per build folder, made once. Neither Mono nor Gecko is wanted, and a crash must end the
# program instead of opening the debugger's dialog on a display that is not there.
export WINEPREFIX=$BUILD/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f $WINEPREFIX/system.reg || ! -f $WINEPREFIX/.kronel-ready ]]; then
  say "making the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  TZ=Europe/Berlin timeout 300 wineboot -i
  TZ=Europe/Berlin timeout 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
  TZ=Europe/Berlin timeout 120 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null
  TZ=Europe/Berlin timeout 120 wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
  timeout 120 wineserver -w || true
  touch "$WINEPREFIX/.kronel-ready"
fi

# The wrapper ctest puts in front of every Windows program (CMAKE_CROSSCOMPILING_EMULATOR).
GCC_DLLS=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
WRAPPER=$BUILD/wine-run.sh
sed -e "s|@WINEPREFIX@|$WINEPREFIX|" -e "s|@QT_BIN@|$QT_PREFIX/bin|" -e "s|@EXIV2_BIN@|$EXIV2_PREFIX/bin|" \
    -e "s|@GCC_DLLS@|$GCC_DLLS|" \
    -e "s|@PTHREAD_DLLS@|/usr/x86_64-w64-mingw32/lib|" scripts/wine-run.sh.in >"$WRAPPER.new"
chmod +x "$WRAPPER.new"
mv "$WRAPPER.new" "$WRAPPER"

# --- build ----------------------------------------------------------------------------------------------
if [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
# The program icon: the SVG rendered by the host's Qt Svg into an .ico, which the resource script takes.
ICON=$BUILD/kronel.ico
if [[ ! -s $ICON || resources/icons/kronel.svg -nt $ICON || resources/windows/svg-to-ico.cpp -nt $ICON ]]; then
  say "rendering the program icon"
  # shellcheck disable=SC2046 # pkg-config's flags are words
  g++ -std=c++20 -fPIC -O1 resources/windows/svg-to-ico.cpp -o "$BUILD/svg-to-ico" \
    $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
  QT_QPA_PLATFORM=offscreen "$BUILD/svg-to-ico" resources/icons/kronel.svg "$ICON.new" 2>/dev/null
  mv "$ICON.new" "$ICON"
fi

say "configuring $BUILD"
# A build folder configured against another Qt (moved or rebuilt) starts afresh.
if [[ -f $BUILD/CMakeCache.txt ]] && ! grep -Eq "^CMAKE_TOOLCHAIN_FILE:.*=$QT_PREFIX/(bin/\.\./)?lib/cmake/Qt6/qt.toolchain.cmake$" "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
# KRONEL_COMPONENTS is dropped from the cache so that a build folder kept from an older tree builds
# the parts added since (kronel-cli).
"$QT_PREFIX/bin/qt-cmake" -G Ninja -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$QT_PREFIX/mingw-w64-toolchain.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$WRAPPER" -DKRONEL_WITH_EXIV2=ON -UKRONEL_COMPONENTS \
  -DQT_ADDITIONAL_PACKAGES_PREFIX_PATH="$EXIV2_PREFIX" \
  -DKRONEL_WINDOWS_ICON="$ICON" \
  ${KRONEL_WIN_CMAKE_ARGS:-} >"$BUILD/configure.log" || { cat "$BUILD/configure.log"; exit 1; }

say "building (log: $BUILD/build.log)"
set +e
cmake --build "$BUILD" -j"$JOBS" 2>&1 | tee "$BUILD/build.log" | grep -E "warning|error|FAILED" 
build_rc=${PIPESTATUS[0]}
set -e
((build_rc == 0)) || { say "the build failed" >&2; exit 1; }
# Warnings from our own sources fail the leg; ninja prints only what it recompiled, so look at a clean
# build's log when hunting one.
if grep -E ": warning" "$BUILD/build.log" | grep -v "^$QT_PREFIX/"; then
  say "the build above has warnings from Kronel's code" >&2
  exit 1
fi

# --- package --------------------------------------------------------------------------------------------
say "packing the zip and the installer"
scripts/windows-pack.sh "$BUILD" "$QT_PREFIX" "$EXIV2_PREFIX"

# --- tests ----------------------------------------------------------------------------------------------
say "running the tests under Wine"
cd "$BUILD"
set +e
TZ=Europe/Berlin timeout 1500 ctest --output-on-failure -j"$JOBS" --timeout 400 ${KRONEL_CTEST_ARGS:-}
rc=$?
set -e
timeout 60 wineserver -k 2>/dev/null || true
((rc == 0)) || { say "tests failed under Wine" >&2; exit 1; }
say "done: $(ls "$BUILD"/Kronel-*-win64.zip "$BUILD"/Kronel-*-setup.exe | tr '\n' ' ')"
