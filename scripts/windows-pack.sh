#!/usr/bin/env bash
# scripts/windows-pack.sh BUILD_DIR QT_PREFIX  packs the Windows build into BUILD_DIR/Kronel-<version>-win64.zip:
# the programs, the Qt and mingw run-time DLLs, the plugins the program loads, the help pages and Qt's
# German texts, in one folder Kronel-<version>\ that runs wherever it is unpacked.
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
mkdir -p "$STAGE"/{platforms,styles,iconengines,imageformats,translations,Hilfe}

cp "$BUILD/app/kronel.exe" "$BUILD/cli/kronel-cli.exe" "$STAGE/"
# The build keeps its debug information; the package does not need it.
x86_64-w64-mingw32-strip --strip-debug "$STAGE"/*.exe

for m in Core Gui Widgets Svg SvgWidgets DBus; do
  cp "$QT/bin/Qt6$m.dll" "$STAGE/"
done
cp "$GCC_DLLS/libstdc++-6.dll" "$GCC_DLLS/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$STAGE/"
# windows: the desktop; offscreen: headless starts (checks, scripted use).
cp "$QT/plugins/platforms/qwindows.dll" "$QT/plugins/platforms/qoffscreen.dll" "$STAGE/platforms/"
cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
cp "$QT/plugins/iconengines/qsvgicon.dll" "$STAGE/iconengines/"
cp "$QT/plugins/imageformats/qsvg.dll" "$QT/plugins/imageformats/qico.dll" "$STAGE/imageformats/"
cp "$BUILD/app/Hilfe/"* "$STAGE/Hilfe/"
# Qt's German texts are the same files on every platform; the cross Qt carries none.
cp /usr/share/qt6/translations/qtbase_de.qm "$STAGE/translations/"
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$STAGE/qt.conf"

# Every DLL that a packed file imports must be packed or be part of Windows.
check_imports() {
  local f dll
  for f in "$STAGE"/*.exe "$STAGE"/*.dll "$STAGE"/*/*.dll; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'); do
      case "${dll,,}" in
        qt6*.dll | libstdc++-6.dll | libgcc_s_seh-1.dll | libwinpthread-1.dll)
          [[ -f $STAGE/$dll ]] || { echo "windows-pack.sh: $(basename "$f") needs $dll, which is not packed" >&2; return 1; } ;;
        lib*.dll) echo "windows-pack.sh: $(basename "$f") needs $dll, which is not packed" >&2; return 1 ;;
      esac
    done
  done
}
check_imports

(cd "$BUILD/package" && zip -qr -X "$ZIP" "$NAME")
echo "windows-pack.sh: $ZIP ($(du -k "$ZIP" | cut -f1) KiB)"
