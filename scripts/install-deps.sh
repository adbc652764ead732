#!/usr/bin/env bash
# Installs the packages the build, the tests and the demo need, where they are missing.
# Idempotent: when everything is there it installs nothing and changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsdl2-dev libpng-dev
  libgtest-dev libbenchmark-dev
  xvfb x11-utils xdotool gcc-multilib g++-multilib
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
