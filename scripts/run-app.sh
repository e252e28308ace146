#!/usr/bin/env bash
# Installs what is missing, builds the optimised preset and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset relwithdebinfo >/dev/null
cmake --build --preset relwithdebinfo --target zuv_decompressor
exec build/relwithdebinfo/app/zuv_decompressor
