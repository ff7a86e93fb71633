#!/usr/bin/env bash
# scripts/windows-pack.sh BUILD_DIR QT_PREFIX [EXIV2_PREFIX]  packs the Windows build into
# BUILD_DIR/Kronel-<version>-win64.zip: the programs, the Qt, exiv2 and mingw run-time DLLs, the plugins the
# program loads, the help pages and Qt's German texts and the licences (LICENSES\), in one folder
# Kronel-<version>\ that runs wherever it is unpacked. The run-time DLLs are stripped, and a DLL that
# nothing in the package imports fails the pack, so that the list below cannot drift from what the
# programs load. The same folder becomes the installer BUILD_DIR/Kronel-<version>-setup.exe
# (resources/windows/kronel.nsi). EXIV2_PREFIX defaults to QT_PREFIX.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "$1" && pwd)
QT=$(cd "$2" && pwd)
EXIV2=$(cd "${3:-$2}" && pwd)
VERSION=$(sed -n 's/^project(Kronel VERSION \([0-9]*\)\.\([0-9]*\).*/\1.\2/p' CMakeLists.txt)
VERSION4=$(sed -n 's/^project(Kronel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NAME=Kronel-$VERSION
STAGE=$BUILD/package/$NAME
ZIP=$BUILD/$NAME-win64.zip
SETUP=$BUILD/$NAME-setup.exe
GCC_DLLS=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")

rm -rf "$BUILD/package" "$ZIP" "$SETUP"
mkdir -p "$STAGE"/{platforms,styles,iconengines,imageformats,translations,Hilfe,LICENSES}

cp "$BUILD/app/kronel.exe" "$BUILD/cli/kronel-cli.exe" "$STAGE/"

for m in Core Gui Widgets Svg; do
  cp "$QT/bin/Qt6$m.dll" "$STAGE/"
done
# exiv2, with expat and zlib inside, when the build reads photos.
if [[ $(x86_64-w64-mingw32-objdump -p "$STAGE/kronel.exe") == *"DLL Name: libexiv2.dll"* ]]; then
  cp "$EXIV2/bin/libexiv2.dll" "$STAGE/"
fi
cp "$GCC_DLLS/libstdc++-6.dll" "$GCC_DLLS/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$STAGE/"
# The desktop's platform only: the package checks give the program a display of its own (Xvfb).
cp "$QT/plugins/platforms/qwindows.dll" "$STAGE/platforms/"
cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
cp "$QT/plugins/iconengines/qsvgicon.dll" "$STAGE/iconengines/"
cp "$QT/plugins/imageformats/qsvg.dll" "$QT/plugins/imageformats/qico.dll" "$STAGE/imageformats/"
cp "$BUILD/app/Hilfe/"* "$STAGE/Hilfe/"
# Qt's German texts are the same files on every platform; the cross Qt carries none.
cp /usr/share/qt6/translations/qtbase_de.qm "$STAGE/translations/"
# Kronel's licence and the notices of the libraries packed here (exiv2's and expat's with exiv2).
for f in resources/licenses/*.txt; do
  [[ $f == */exiv2.txt || $f == */expat.txt ]] && ! compgen -G "$STAGE/libexiv2*.dll" >/dev/null && continue
  # Notepad before Windows 10 1809 shows a bare LF as nothing.
  sed 's/\r*$/\r/' "$f" >"$STAGE/LICENSES/$(basename "$f")"
done
# The build and the cross Qt keep their debug information and symbol tables; the package needs neither
# (libstdc++ alone: 24 MB, 2 MB stripped). Exports, which the loader and Qt's plugin loader use, stay.
x86_64-w64-mingw32-strip --strip-all "$STAGE"/*.exe "$STAGE"/*.dll "$STAGE"/*/*.dll
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$STAGE/qt.conf"

# Every DLL that a packed file imports must be packed or be part of Windows, and every DLL beside the
# programs must be imported by a packed file (plugins are loaded by name, not imported).
check_imports() {
  local f dll imported="" bad=0
  for f in "$STAGE"/*.exe "$STAGE"/*.dll "$STAGE"/*/*.dll; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
      imported+=" ${dll,,}"
      case "${dll,,}" in
        qt6*.dll | lib*.dll)
          [[ -f $STAGE/$dll ]] || { echo "windows-pack.sh: $(basename "$f") needs $dll, which is not packed" >&2; bad=1; } ;;
      esac
    done
  done
  for f in "$STAGE"/*.dll; do
    dll=$(basename "$f")
    [[ " $imported " == *" ${dll,,} "* ]] ||
      { echo "windows-pack.sh: nothing in the package imports $dll: drop it" >&2; bad=1; }
  done
  return $bad
}
check_imports

(cd "$BUILD/package" && zip -qr -X "$ZIP" "$NAME")
echo "windows-pack.sh: $ZIP ($(du -k "$ZIP" | cut -f1) KiB)"

# --- the installer --------------------------------------------------------------------------------------
# The files to install and, for the uninstaller, exactly those to remove: the folder may hold more.
FILES=$BUILD/package/install-files.nsh
UNFILES=$BUILD/package/uninstall-files.nsh
nsis_path() { printf '%s' "$1" | tr / '\\'; }
{
  (cd "$STAGE" && find . -type d | sort) | while read -r d; do
    d=${d#.}
    printf 'SetOutPath "$INSTDIR%s"\n' "$(nsis_path "$d")"
    find "$STAGE$d" -maxdepth 1 -type f | sort | while read -r f; do printf 'File "%s"\n' "$f"; done
  done
  printf 'SetOutPath "$INSTDIR"\n'
} >"$FILES"
{
  (cd "$STAGE" && find . -type f | sort) | while read -r f; do printf 'Delete "$INSTDIR%s"\n' "$(nsis_path "${f#.}")"; done
  (cd "$STAGE" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    printf 'RMDir "$INSTDIR%s"\n' "$(nsis_path "${d#.}")"
  done
} >"$UNFILES"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DVERSION4="$VERSION4" -DSTAGE="$STAGE" \
  -DFILES="$FILES" -DUNFILES="$UNFILES" -DICON="$BUILD/kronel.ico" -DOUTFILE="$SETUP" \
  -DSIZE_KB="$(du -sk "$STAGE" | cut -f1)" resources/windows/kronel.nsi >"$BUILD/package/makensis.log" ||
  { cat "$BUILD/package/makensis.log"; exit 1; }
echo "windows-pack.sh: $SETUP ($(du -k "$SETUP" | cut -f1) KiB)"
