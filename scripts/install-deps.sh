#!/usr/bin/env bash
# Installs everything Brimvale needs to build and test on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config locales
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev xvfb xauth python3
  samba smbclient libsmbclient-dev
  clang-14 clang-format libclang-rt-14-dev libfuzzer-14-dev valgrind
  g++-mingw-w64-x86-64-posix wine wine64 zip unzip
  dpkg-dev debootstrap desktop-file-utils
  libsqlite3-dev sqlite3
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A Turkish locale, where the locale's upper-casing of "i" is not "I": the secret mask must fold
# names in ASCII whatever the user's locale says.
if ! locale -a 2>/dev/null | grep -qi '^tr_TR\.utf-\?8$'; then
  localedef -i tr_TR -f UTF-8 tr_TR.UTF-8 || echo "install-deps: no Turkish locale could be made"
fi
