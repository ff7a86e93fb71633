#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Sourced by run.sh and test.sh; does nothing when everything is present.
set -euo pipefail

KRONEL_PACKAGES=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
  libgl-dev libqt6svg6 qt6-qpa-plugins qt6-translations-l10n
  adwaita-icon-theme shared-mime-info fonts-dejavu-core
  dbus xvfb xauth
  ntfs-3g e2fsprogs util-linux
  fusefat exfat-fuse dosfstools exfatprogs
  libexiv2-dev
)

kronel_missing=()
for p in "${KRONEL_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    kronel_missing+=("$p")
  fi
done

if ((${#kronel_missing[@]})); then
  echo "Installing missing packages: ${kronel_missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  # Another apt-get (an unattended upgrade, a second set-up) may hold the dpkg lock: wait for it.
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${kronel_missing[@]}"
fi
