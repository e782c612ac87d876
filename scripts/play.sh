#!/usr/bin/env bash
# Installs what is needed, builds, and starts the game (headless autoplay when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset desktop
cmake --build --preset desktop --target ringfall
exec ./build/desktop/app/ringfall "$@"
