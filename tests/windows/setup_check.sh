#!/bin/sh
# setup_check.sh SETUP.exe  the installer as a user without administrator rights would run it, silently
# (/S) in a fresh Wine prefix: the programs land in %LOCALAPPDATA%\Programs\Kronel, the Start menu has
# Kronel, folders have "Öffnen mit Kronel" and "Apps" lists the uninstaller; the installed kronel-cli.exe
# tells its version and kronel.exe, started by the folder entry's own command line, lists that folder
# and exits. The silent uninstall then leaves neither files nor registry entries behind.
# Exit code 77 (skipped) when the installer has not been made (scripts/windows.sh makes it).
set -eu
setup=$1
if [ ! -f "$setup" ]; then
  echo "SKIP: $setup is missing; scripts/windows.sh makes it before running the tests"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kronel-setup-XXXXXX")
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

# The installer and the program get a display of their own, as on a desktop.
command -v Xvfb >/dev/null || fail "Xvfb is missing (Debian: xvfb)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Runs a Windows command line from a batch file, in Berlin, with only what a user's start has: no QT_*
# variables. stdout and stderr go to "$work/out" and "$work/err" without CRs.
run() {
  batch="$work/run.bat"
  printf '@echo off\r\nset TZ=\r\nset KRONEL_START_CHECK=1\r\n%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$1" >"$batch"
  status=0
  TZ=Europe/Berlin timeout 180 wine cmd /c "$(windows_path "$batch")" >"$work/out.crlf" 2>"$work/err.crlf" ||
    status=$?
  tr -d '\r' <"$work/out.crlf" >"$work/out"
  tr -d '\r' <"$work/err.crlf" >"$work/err"
  return $status
}

# start_again: a failed first start of kronel.exe, shown and tried once more.
. "$(dirname "$0")/start_again.sh"

# A registry value as text ("" when missing): the last field of "reg query"'s line for it.
reg_value() {
  TZ=Europe/Berlin timeout 120 wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
reg_default() {
  TZ=Europe/Berlin timeout 120 wine reg query "$1" /ve 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *([^)]*) *REG_[A-Z_]* *//p'
}
reg_exists() { TZ=Europe/Berlin timeout 120 wine reg query "$1" >/dev/null 2>&1; }

TZ=Europe/Berlin timeout 300 wineboot -i >/dev/null 2>&1 || fail "wineboot -i failed"
TZ=Europe/Berlin timeout 120 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
user=$(TZ=Europe/Berlin timeout 60 wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
[ -n "$user" ] || fail "no Windows user name in the prefix"
local_app_data="$WINEPREFIX/drive_c/users/$user/AppData/Local"
start_menu="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
installed="$local_app_data/Programs/Kronel"

# --- install --------------------------------------------------------------------------------------------
cp "$setup" "$work/setup.exe"
TZ=Europe/Berlin timeout 300 wine "$work/setup.exe" /S >/dev/null 2>&1 || fail "the silent install ended with an error"
timeout 120 wineserver -w || true
for f in kronel.exe kronel-cli.exe "Kronel entfernen.exe" Qt6Core.dll Qt6Widgets.dll libstdc++-6.dll \
         platforms/qwindows.dll Hilfe/KronelHilfe.html translations/qtbase_de.qm qt.conf \
         LICENSES/LIESMICH.txt LICENSES/GPL-3.0.txt; do
  [ -f "$installed/$f" ] || fail "$f is not in $installed"
done
[ -f "$start_menu/Kronel.lnk" ] || fail "no Kronel.lnk in the Start menu"
printf '%s\n' "installed into %LOCALAPPDATA%\\Programs\\Kronel with a Start menu entry"

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kronel'
verb_key='HKCU\Software\Classes\Directory\shell\Kronel'
install_dir='C:\users\'"$user"'\AppData\Local\Programs\Kronel'
[ "$(reg_value "$uninstall_key" DisplayName)" = Kronel ] || fail "no DisplayName Kronel under $uninstall_key"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = 2.1 ] || fail "no DisplayVersion 2.1 under $uninstall_key"
uninstall=$(reg_value "$uninstall_key" UninstallString)
[ "$uninstall" = "\"$install_dir\\Kronel entfernen.exe\"" ] || fail "UninstallString is [$uninstall]"
[ "$(reg_value "$uninstall_key" QuietUninstallString)" = "$uninstall /S" ] || fail "no QuietUninstallString"
command=$(reg_default "$verb_key\\command")
[ "$command" = "\"$install_dir\\kronel.exe\" \"%1\"" ] || fail "the folder entry's command is [$command]"
# The caption is checked in the registry file, which keeps it independent of the console's code page.
grep -qF '@="\x00d6ffnen mit Kronel"' "$WINEPREFIX/user.reg" || fail "the folder entry is not called \"Öffnen mit Kronel\""
printf 'registry: uninstaller under %s, folder entry %s\n' "$uninstall_key" "$command"

# --- the installed programs -----------------------------------------------------------------------------
run "\"$install_dir\\kronel-cli.exe\" --version" || { cat "$work/out" "$work/err"; fail "kronel-cli.exe --version failed"; }
grep -qx "kronel-cli 2\.1.*" "$work/out" || { cat "$work/out"; fail "kronel-cli.exe --version said no 2.1"; }

mkdir -p "$work/Urlaub/Fotos vom Strand"
echo "Strand" >"$work/Urlaub/Fotos vom Strand/strand.txt"
echo "Reise" >"$work/Urlaub/reise.txt"
folder=$(windows_path "$work/Urlaub/Fotos vom Strand")
# As Explorer runs it for "Öffnen mit Kronel" on that folder. A path on the command line opens its
# folder with it selected, so the list shows the folder's parent with the folder selected.
start=$(printf '%s' "$command" | sed "s|%1|$(printf '%s' "$folder" | sed 's/[\\&|]/\\&/g')|")
run "$start" || start_again "$start" || {
  cat "$work/err"
  fail "kronel.exe, started on a folder, ended with an error or did not exit (exit status $status)"
}
grep -qF "Ordner: $(windows_path "$work/Urlaub")\\" "$work/err" || { cat "$work/err"; fail "kronel.exe did not show $folder's parent"; }
grep -qx "Ausgewählt: Fotos vom Strand" "$work/err" || { cat "$work/err"; fail "kronel.exe did not select $folder"; }
printf 'kronel.exe: started as on "Öffnen mit Kronel" for %s, listed it in its folder and exited\n' "$folder"

# --- uninstall ------------------------------------------------------------------------------------------
# The uninstaller copies itself away and runs from there; wineserver -w waits for that copy too.
TZ=Europe/Berlin timeout 300 wine "$installed/Kronel entfernen.exe" /S >/dev/null 2>&1 || fail "the silent uninstall ended with an error"
timeout 120 wineserver -w || true
[ ! -e "$installed" ] || { find "$installed"; fail "the uninstall left $installed behind"; }
[ ! -e "$start_menu/Kronel.lnk" ] || fail "the uninstall left the Start menu entry behind"
! reg_exists "$uninstall_key" || fail "the uninstall left $uninstall_key behind"
! reg_exists "$verb_key" || fail "the uninstall left $verb_key behind"
echo "uninstalled: no files, no Start menu entry, no registry entries left"
