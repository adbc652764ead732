#!/usr/bin/env bash
# Installs the packages the build, the tests and the demo need, where they are missing, with the
# i386 development packages for the 32-bit build of the library and its tests.
# Idempotent: when everything is there it installs nothing and changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsdl2-dev libpng-dev
  libgtest-dev libbenchmark-dev
  xvfb x11-utils xdotool gcc-multilib g++-multilib
  clang
)

# The 32-bit build is headless, so it needs no SDL.
i386_packages=(
  zlib1g-dev:i386 libpixman-1-dev:i386 libfreetype-dev:i386 libfontconfig-dev:i386
  libpng-dev:i386 libgtest-dev:i386
)

is_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}" "${i386_packages[@]}"; do
  if ! is_installed "$package"; then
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

# The i386 packages can only be found once dpkg knows the architecture; the update below then
# fetches its package lists.
needs_i386=0
for package in "${missing[@]}"; do
  if [[ $package == *:i386 ]]; then
    needs_i386=1
  fi
done
if [ "$needs_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-deps: adding the i386 architecture"
  "${sudo[@]}" dpkg --add-architecture i386
fi

"${sudo[@]}" apt-get update -qq
# A multi-arch package must have the same version in both architectures, so installing an i386
# one may upgrade its amd64 twin.
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
