#!/usr/bin/env bash
# scripts/build-exiv2-mingw.sh PREFIX  builds exiv2 0.27.6 for x86_64-w64-mingw32 from Debian 12's source
# packages and installs it into PREFIX (bin/libexiv2.dll, lib/libexiv2.dll.a, include/, lib/pkgconfig/),
# relocatable: the pkg-config file names its folders relative to itself. expat (from Debian's source too)
# and zlib (Debian's libz-mingw-w64-dev) are linked into the DLL, so libexiv2.dll needs nothing beyond
# the GCC run-time. Video and BMFF (HEIC, AVIF, CR3) are on as in Debian's own build; no NLS, no samples,
# no exiv2 command, no tests.
#
# Only Debian's archive is needed: the source packages come through apt-get with a private sources list
# (the system's apt configuration is left alone), and dpkg-source checks them against their .dsc.
# PREFIX/lib/kronel-exiv2.stamp records which recipe built it; scripts/windows.sh compares it.
#
# KRONEL_EXIV2_BUILD_DIR: where sources and build trees go (default: a new temporary folder, removed after).
set -euo pipefail
(($# == 1)) || { echo "usage: $0 PREFIX" >&2; exit 2; }
SCRIPT=$(realpath "$0")
PREFIX=$(realpath -m "$1")
EXIV2_VERSION=0.27.6-1
JOBS=${KRONEL_JOBS:-$(nproc)}
say() { echo "build-exiv2-mingw.sh: $*"; }

if [[ -n ${KRONEL_EXIV2_BUILD_DIR:-} ]]; then
  WORK=$KRONEL_EXIV2_BUILD_DIR
  mkdir -p "$WORK"
  WORK=$(cd "$WORK" && pwd)
else
  WORK=$(mktemp -d -t kronel-exiv2-mingw-XXXXXX)
  trap 'rm -rf "$WORK"' EXIT
fi
mkdir -p "$PREFIX"

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
PACKAGES=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev cmake ninja-build dpkg-dev xz-utils)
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
# A sources list of our own, read by this apt-get only.
cd "$WORK"
mkdir -p apt/lists/partial apt/cache/archives/partial sources
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
{
  echo "deb-src [signed-by=$KEYRING] http://deb.debian.org/debian bookworm main"
  echo "deb-src [signed-by=$KEYRING] http://deb.debian.org/debian bookworm-updates main"
} >apt/sources.list
APT_OPTIONS=(-o Dir::Etc::SourceList="$WORK/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$WORK/apt/lists" -o Dir::Cache="$WORK/apt/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
say "fetching Debian's exiv2 $EXIV2_VERSION and expat sources"
apt-get "${APT_OPTIONS[@]}" update -qq
(cd sources && apt-get "${APT_OPTIONS[@]}" source --download-only -qq "exiv2=$EXIV2_VERSION" expat)
# dpkg-source checks every file's size and checksums against the .dsc, whose own checksum apt checked
# against the signed index; then it applies Debian's patches.
rm -rf exiv2-src expat-src
# Neither is signed by a key this machine knows, which dpkg-source would mention for each.
unpack() {
  dpkg-source --no-copy -x "$1" "$2" >"$WORK/$2.log" 2>&1 || { cat "$WORK/$2.log"; exit 1; }
}
unpack sources/exiv2_"$EXIV2_VERSION".dsc exiv2-src
EXPAT_DSC=$(ls sources/expat_*.dsc)
unpack "$EXPAT_DSC" expat-src
EXPAT_VERSION=$(basename "$EXPAT_DSC" .dsc | sed 's/^expat_//')
# Debian builds expat with its configure script, which defines XML_DTD as 1, and one of its security
# patches tests "XML_DTD == 1"; CMake's configuration header defines it empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' expat-src/expat/expat_config.h.cmake
grep -q '^#cmakedefine XML_DTD 1$' expat-src/expat/expat_config.h.cmake ||
  { say "expat's configuration header has changed: check XML_DTD" >&2; exit 1; }

cat >"$WORK/toolchain.cmake" <<'EOF'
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

# --- expat, static, for exiv2 only ----------------------------------------------------------------------
say "building expat $EXPAT_VERSION"
cmake -G Ninja -S expat-src/expat -B build-expat -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$WORK/deps" -DCMAKE_BUILD_TYPE=Release -DEXPAT_SHARED_LIBS=OFF \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
  -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF >"$WORK/expat-configure.log" ||
  { tail -40 "$WORK/expat-configure.log"; exit 1; }
ninja -C build-expat -j"$JOBS" >"$WORK/expat-build.log" || { tail -40 "$WORK/expat-build.log"; exit 1; }
cmake --install build-expat >/dev/null

# --- exiv2 ----------------------------------------------------------------------------------------------
# XML_STATIC: expat.h would otherwise declare its functions as imported from a DLL. zlib is taken from
# its static archive so that no zlib1.dll has to travel with the program.
say "building exiv2 $EXIV2_VERSION (log: $WORK/exiv2-build.log)"
cmake -G Ninja -S exiv2-src -B build-exiv2 -DCMAKE_TOOLCHAIN_FILE="$WORK/toolchain.cmake" \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$WORK/deps" \
  -DCMAKE_FIND_ROOT_PATH="$WORK/deps;/usr/x86_64-w64-mingw32" \
  -DEXPAT_INCLUDE_DIR="$WORK/deps/include" -DEXPAT_LIBRARY="$WORK/deps/lib/libexpat.a" \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DCMAKE_CXX_FLAGS="-DXML_STATIC" \
  -DBUILD_SHARED_LIBS=ON -DEXIV2_ENABLE_VIDEO=ON -DEXIV2_ENABLE_BMFF=ON -DEXIV2_ENABLE_NLS=OFF \
  -DEXIV2_ENABLE_PNG=ON -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_WEBREADY=OFF -DEXIV2_ENABLE_CURL=OFF \
  -DEXIV2_ENABLE_SSH=OFF -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF \
  -DEXIV2_BUILD_UNIT_TESTS=OFF -DEXIV2_BUILD_FUZZ_TESTS=OFF -DEXIV2_BUILD_DOC=OFF \
  >"$WORK/exiv2-configure.log" || { tail -40 "$WORK/exiv2-configure.log"; exit 1; }
ninja -C build-exiv2 -j"$JOBS" >"$WORK/exiv2-build.log" || { tail -60 "$WORK/exiv2-build.log"; exit 1; }
cmake --install build-exiv2 >/dev/null

# The pkg-config file and CMake's package files must not name this machine's folders.
sed -i -e 's|^prefix=.*|prefix=${pcfiledir}/../..|' -e "s|$PREFIX|\${prefix}|g" "$PREFIX/lib/pkgconfig/exiv2.pc"
if grep -rIl -e "$PREFIX" -e "$WORK" "$PREFIX/lib/pkgconfig/exiv2.pc" "$PREFIX/lib/cmake/exiv2" 2>/dev/null; then
  say "the files above still name the build folders" >&2
  exit 1
fi
for f in bin/libexiv2.dll lib/libexiv2.dll.a include/exiv2/exiv2.hpp lib/pkgconfig/exiv2.pc; do
  [[ -e $PREFIX/$f ]] || { say "$PREFIX/$f is missing after the build" >&2; exit 1; }
done
# Everything else the DLL imports is Windows itself or the GCC run-time that goes with every program.
for dll in $(x86_64-w64-mingw32-objdump -p "$PREFIX/bin/libexiv2.dll" | sed -n 's/^\s*DLL Name: //p'); do
  case "${dll,,}" in
    libstdc++-6.dll | libgcc_s_seh-1.dll | libwinpthread-1.dll | kernel32.dll | msvcrt.dll | user32.dll | \
      advapi32.dll | psapi.dll | shell32.dll | ws2_32.dll | ole32.dll) ;;
    *) say "libexiv2.dll imports $dll, which the package does not carry" >&2; exit 1 ;;
  esac
done
echo "exiv2 $EXIV2_VERSION expat $EXPAT_VERSION $(sha256sum "$SCRIPT" | cut -c1-16)" >"$PREFIX/lib/kronel-exiv2.stamp"
say "exiv2 for mingw-w64 is in $PREFIX"
