#!/bin/sh
# zip_check.sh ZIP  the Windows package as a user would use it: unpacked into a fresh Wine prefix (no
# build tree, no cross Qt on any path), on a display of its own (Xvfb) and without any QT_* variable,
# kronel.exe starts with a file on the command line, lists that file's folder with the file selected,
# saves its settings under HKCU\Software\Telvar\Kronel and exits; kronel-cli.exe sets a file's stamp.
# Exit code 77 (skipped) when the package has not been made (scripts/windows.sh makes it).
set -eu
zip=$1
if [ ! -f "$zip" ]; then
  echo "SKIP: $zip is missing; scripts/windows.sh packs it before running the tests"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kronel-zip-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WINEPATH DISPLAY WAYLAND_DISPLAY
for v in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do unset "$v"; done
xvfb=""
cleanup() {
  timeout 60 wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# printf: a shell's echo may take the backslashes of Windows paths for escapes.
fail() {
  printf 'FAIL: %s\n' "$*"
  exit 1
}

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# The program's window goes to a display of its own, as on a desktop.
command -v Xvfb >/dev/null || fail "Xvfb is missing (Debian: xvfb)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# Runs a program of the package under Wine in Berlin; stdout and stderr go to "$work/out" and "$work/err".
# The C run-time would misread TZ as a fixed offset, so a batch file clears it inside.
run() {
  batch="$work/run.bat"
  {
    printf '@echo off\r\nset TZ=\r\nset KRONEL_START_CHECK=1\r\n'
    line=""
    for a in "$@"; do line="$line \"$a\""; done
    printf '%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$line"
  } >"$batch"
  status=0
  TZ=Europe/Berlin timeout 180 wine cmd /c "$(windows_path "$batch")" >"$work/out" 2>"$work/err.crlf" || status=$?
  tr -d '\r' <"$work/err.crlf" >"$work/err" # the C run-time writes CR LF
  return $status
}

# start_again: a failed first start of kronel.exe, shown and tried once more.
. "$(dirname "$0")/start_again.sh"

mkdir -p "$work/app" "$work/Daten mit Leerzeichen"
unzip -q "$zip" -d "$work/app"
exe=$(find "$work/app" -name kronel.exe | head -n 1)
[ -n "$exe" ] || fail "no kronel.exe in $zip"
dir=$(dirname "$exe")
for f in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Svg.dll libexiv2.dll libstdc++-6.dll libgcc_s_seh-1.dll \
         libwinpthread-1.dll platforms/qwindows.dll Hilfe/KronelHilfe.html translations/qtbase_de.qm \
         LICENSES/LIESMICH.txt LICENSES/GPL-3.0.txt LICENSES/LGPL-3.0.txt LICENSES/Qt-Base.txt \
         LICENSES/GCC-Runtime.txt LICENSES/mingw-w64-winpthreads.txt LICENSES/exiv2.txt LICENSES/expat.txt \
         LICENSES/zlib.txt; do
  [ -f "$dir/$f" ] || fail "$f is not in the package"
done
# Small enough to mail and to keep several versions of.
[ "$(stat -c %s "$zip")" -le $((16 * 1024 * 1024)) ] || fail "$zip is larger than 16 MB"

TZ=Europe/Berlin timeout 300 wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
TZ=Europe/Berlin timeout 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true

data="$work/Daten mit Leerzeichen"
echo "Bericht" >"$data/bericht.txt"
echo "Notiz" >"$data/notiz.txt"

# --- kronel.exe -----------------------------------------------------------------------------------------
run "$(windows_path "$exe")" "$(windows_path "$data/bericht.txt")" ||
  start_again "$(windows_path "$exe")" "$(windows_path "$data/bericht.txt")" || {
  cat "$work/err"
  [ "$status" != 124 ] || fail "kronel.exe did not exit within 180 s"
  fail "kronel.exe ended with an error"
}
expected_folder="$(windows_path "$data")\\"
grep -qF "Ordner: $expected_folder" "$work/err" || { cat "$work/err"; fail "kronel.exe did not show $expected_folder"; }
grep -qx "Ausgewählt: bericht.txt" "$work/err" || { cat "$work/err"; fail "bericht.txt was not selected"; }

timeout 60 wineserver -w || true
for key in Position Liste; do
  grep -qi "^\[Software\\\\\\\\Telvar\\\\\\\\Kronel\\\\\\\\$key\]" "$WINEPREFIX/user.reg" ||
    fail "no HKCU\\Software\\Telvar\\Kronel\\$key after closing"
done
grep -qi '^"Width"=dword:' "$WINEPREFIX/user.reg" || fail "the window width was not saved as a REG_DWORD"
printf 'kronel.exe: showed %s with bericht.txt selected, saved its settings in HKCU and exited\n' "$expected_folder"

# --- kronel-cli.exe -------------------------------------------------------------------------------------
# kronel-cli.exe changes a file on the Linux side exactly.
cli="$dir/kronel-cli.exe"
[ -f "$cli" ] || fail "kronel-cli.exe is not in the package"
touch -d "2001-02-03 04:05:06 UTC" "$data/notiz.txt"
run "$(windows_path "$cli")" set 24.12.2023 18:30:00 "$(windows_path "$data/notiz.txt")" || {
  cat "$work/out" "$work/err"
  fail "kronel-cli.exe set ended with an error"
}
[ "$(stat -c %Y "$data/notiz.txt")" = 1703439000 ] || fail "kronel-cli.exe did not set 24.12.2023 18:30:00 (Berlin)"
echo "kronel-cli.exe: set 24.12.2023 18:30:00 on the Linux file"
