#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, when it is missing. Quiet and quick
# when everything is already there.
set -euo pipefail

packages=(cmake python3 ninja-build g++ googletest g++-mingw-w64-i686-posix binutils-mingw-w64-i686
          wine wine32 wine64 fonts-wine xvfb xauth imagemagick clang libclang-rt-14-dev libxml2-utils chromium)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
    "${missing[@]}" >/dev/null
