#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: host (GoogleTest), page (Vitest) and
# end to end (the real window under Xvfb, driven by WebKitWebDriver).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
ctest --output-on-failure -j 2 "$@"
