#!/usr/bin/env bash
# scripts/screenshot.sh [OUT.png]  makes the README's screenshot of the main window (default docs/screenshot.png).
# Builds the helper, fills a sample folder with files of different ages and draws the window offscreen,
# with its own empty settings, so the picture never depends on the caller's home folder.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-docs/screenshot.png}")
BUILD_DIR=${KRONEL_BUILD_DIR:-build}

cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target kronel-screenshot -j2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SAMPLE="$WORK/Urlaub 2023"
mkdir -p "$SAMPLE/Videos" "$SAMPLE/Unterlagen"
make_file() { # name size-in-KB "date"
  head -c $(($2 * 1024)) /dev/zero >"$SAMPLE/$1"
  touch -d "$3" "$SAMPLE/$1"
}
make_file "IMG_0412.jpg" 4882 "2023-07-14 09:12:31"
make_file "IMG_0413.jpg" 5120 "2023-07-14 09:14:02"
make_file "IMG_0418.jpg" 4710 "2023-07-15 17:40:55"
make_file "IMG_0421.jpg" 5033 "2023-07-16 11:03:18"
make_file "IMG_0427.jpg" 4598 "2023-07-18 19:26:47"
make_file "Reiseroute.pdf" 312 "2023-06-30 21:15:00"
make_file "Packliste.txt" 2 "2023-06-28 08:01:12"
make_file "Ausgaben.ods" 18 "2023-07-21 20:44:09"
touch -d "2023-07-19 12:00:00" "$SAMPLE/Videos" "$SAMPLE/Unterlagen"

mkdir -p "$(dirname "$OUT")" "$WORK/config"
XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORM=offscreen TZ=Europe/Berlin LC_ALL=C.UTF-8 \
  "$BUILD_DIR/resources/kronel-screenshot" "$OUT" "$SAMPLE/IMG_0412.jpg" "$SAMPLE/IMG_0413.jpg" "$SAMPLE/IMG_0418.jpg"
echo "$OUT"
