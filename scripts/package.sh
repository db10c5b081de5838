#!/usr/bin/env bash
# Builds the Debian package build/quartela_<version>_amd64.deb from a Release build of its own
# (build-release/, without tests or benchmarks). Install it with: sudo apt install ./build/quartela_<version>_amd64.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
release="$root/build-release"
cmake -S "$root" -B "$release" -DCMAKE_BUILD_TYPE=Release -DQUARTELA_BUILD_TESTS=OFF -DQUARTELA_BUILD_BENCH=OFF
cmake --build "$release" -j "$(nproc)"
(cd "$release" && cpack -G DEB -B "$release/package")
mkdir -p "$root/build"
for deb in "$release"/package/*.deb; do
  cp "$deb" "$root/build/"
  echo "Built build/$(basename "$deb")"
done
