#!/bin/sh
# What kronel-bench take-photo compares against: jhead -ft, from Debian. Only the benchmark needs it.
set -e
if ! dpkg-query -W -f='${Status}' jhead 2>/dev/null | grep -q "install ok installed"; then
  SUDO=
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends jhead
fi
