#!/usr/bin/env bash
# Builds everything and runs every test (a real window under Xvfb for the GL tests).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-desktop}"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
