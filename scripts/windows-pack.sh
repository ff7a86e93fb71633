#!/usr/bin/env bash
# scripts/windows-pack.sh BUILD_DIR QT_PREFIX  packs the Windows build into BUILD_DIR/Kronel-<version>-win64.zip:
# the programs, the Qt and mingw run-time DLLs, the plugins the program loads, the help pages and Qt's
# German texts and the licences (LICENSES\), in one folder Kronel-<version>\ that runs wherever it is
# unpacked. The run-time DLLs are stripped, and a DLL that nothing in the package imports fails the pack,
# so that the list below cannot drift from what the programs load.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "$1" && pwd)
QT=$(cd "$2" && pwd)
VERSION=$(sed -n 's/^project(Kronel VERSION \([0-9]*\)\.\([0-9]*\).*/\1.\2/p' CMakeLists.txt)
NAME=Kronel-$VERSION
STAGE=$BUILD/package/$NAME
ZIP=$BUILD/$NAME-win64.zip
GCC_DLLS=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")

rm -rf "$BUILD/package" "$ZIP"
mkdir -p "$STAGE"/{platforms,styles,iconengines,imageformats,translations,Hilfe,LICENSES}

cp "$BUILD/app/kronel.exe" "$BUILD/cli/kronel-cli.exe" "$STAGE/"

for m in Core Gui Widgets Svg; do
  cp "$QT/bin/Qt6$m.dll" "$STAGE/"
done
cp "$GCC_DLLS/libstdc++-6.dll" "$GCC_DLLS/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$STAGE/"
# windows: the desktop; offscreen: headless starts. The package check (tests/windows/zip_check.sh) starts
# the unpacked program under Wine with no display, which only the offscreen platform can serve.
cp "$QT/plugins/platforms/qwindows.dll" "$QT/plugins/platforms/qoffscreen.dll" "$STAGE/platforms/"
cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
cp "$QT/plugins/iconengines/qsvgicon.dll" "$STAGE/iconengines/"
cp "$QT/plugins/imageformats/qsvg.dll" "$QT/plugins/imageformats/qico.dll" "$STAGE/imageformats/"
cp "$BUILD/app/Hilfe/"* "$STAGE/Hilfe/"
# Qt's German texts are the same files on every platform; the cross Qt carries none.
cp /usr/share/qt6/translations/qtbase_de.qm "$STAGE/translations/"
# Kronel's licence and the notices of the libraries packed here (exiv2's only once it is packed).
for f in resources/licenses/*.txt; do
  [[ $f == */exiv2.txt ]] && ! compgen -G "$STAGE/libexiv2*.dll" >/dev/null && continue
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
