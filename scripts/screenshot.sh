#!/usr/bin/env bash
# scripts/screenshot.sh [OUT.png]  makes the README's screenshot of the main window (default docs/screenshot.png).
# Builds the helper, fills a sample folder with files of different ages and draws the window offscreen
# with empty settings, so the picture never depends on the caller's home folder. Run as root, the window
# runs in a mount namespace of its own, chrooted into a root that holds the usual folders only and the
# sample in /home/anna, so the folder tree shows nothing of this machine; otherwise the sample lies in a
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${KRONEL_BUILD_DIR:-build}

draw() { # BASE OUT [ROOT]: with ROOT, BASE lies below it and the window runs chrooted there
  local root=${3:-} sample config shot
  sample="$root$1/Bilder/Urlaub 2023"
  mkdir -p "$sample/Videos" "$sample/Unterlagen"
  make_file() { # name size-in-KB "date", in the zone the window shows
    head -c $(($2 * 1024)) /dev/zero >"$sample/$1"
    TZ=Europe/Berlin touch -d "$3" "$sample/$1"
  }
  make_file "IMG_0412.jpg" 4882 "2023-07-14 09:12:31"
  make_file "IMG_0413.jpg" 5120 "2023-07-14 09:14:02"
  make_file "IMG_0418.jpg" 4710 "2023-07-15 17:40:55"
  make_file "IMG_0421.jpg" 5033 "2023-07-16 11:03:18"
  make_file "IMG_0427.jpg" 4598 "2023-07-18 19:26:47"
  make_file "Reiseroute.pdf" 312 "2023-06-30 21:15:00"
  make_file "Packliste.txt" 2 "2023-06-28 08:01:12"
  make_file "Ausgaben.ods" 18 "2023-07-21 20:44:09"
  TZ=Europe/Berlin touch -d "2023-07-19 12:00:00" "$sample/Videos" "$sample/Unterlagen"
  config=$(mktemp -d -p "$root/tmp")
  # A 1366 x 768 screen, the smallest the first window must fit with every column readable.
  printf '{"screens":[{"name":"S","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' \
    >"$config/screen.json"
  local helper="$BUILD_DIR/resources/kronel-screenshot" run=()
  shot="$2"
  if [[ -n $root ]]; then
    cp "$helper" "$root/tmp/kronel-screenshot"
    helper=/tmp/kronel-screenshot
    shot=/tmp/screenshot.png
    config=${config#"$root"}
    sample=${sample#"$root"}
    run=(chroot "$root")
  fi
  "${run[@]}" env HOME="$1" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM="offscreen:configfile=$config/screen.json" \
    TZ=Europe/Berlin LC_ALL=C.UTF-8 \
    "$helper" "$shot" "$sample/IMG_0412.jpg" "$sample/IMG_0413.jpg" "$sample/IMG_0418.jpg"
  [[ -z $root ]] || cp "$root$shot" "$2"
  rm -rf "$root$config"
}

if [[ "${1:-}" == "--inside" ]]; then # BASE OUT, called again in the private mount namespace
  root=$(mktemp -d)
  trap 'umount -R "$root"; rmdir "$root"' EXIT
  mount -t tmpfs tmpfs "$root"
  mkdir -p "$root"/{boot,dev,etc,home,media,mnt,opt,proc,root,run,srv,sys,tmp,usr,var}
  for link in bin lib lib64 sbin; do ln -s "usr/$link" "$root/$link"; done
  for dir in dev etc proc sys usr var; do mount --rbind "/$dir" "$root/$dir"; done
  draw "$2" "$3" "$root"
  exit
fi

OUT=$(realpath -m "${1:-docs/screenshot.png}")
mkdir -p "$(dirname "$OUT")"
cmake -S . -B "$BUILD_DIR" >/dev/null
cmake --build "$BUILD_DIR" --target kronel-screenshot -j2

if [[ $(id -u) -eq 0 ]] && unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private "$0" --inside /home/anna "$OUT"
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  draw "$WORK" "$OUT"
fi
echo "$OUT"
