#!/usr/bin/env bash
# Installs what is missing, builds the optimised preset and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zuv_decompressor
exec build/release/app/zuv_decompressor
