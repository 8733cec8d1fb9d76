#!/usr/bin/env bash
# Installs what the build needs (Debian 12), then configures and builds everything in Release.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TAVOLIN_BUILD_DIR:-"$root/build"}

packages=(
    build-essential cmake ninja-build pkg-config
    clang-14 libclang-rt-14-dev
    juce-modules-source
    libgtest-dev libbenchmark-dev
    xvfb xdotool x11-utils imagemagick libxtst-dev
    fonts-dejavu-core fonts-inter
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel
