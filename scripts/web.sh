#!/usr/bin/env bash
# Builds the web site into build/web/site and serves it on http://127.0.0.1:8080/ (this
# machine only). The desktop ringfall is built first: it draws the app's icons.
#   scripts/web.sh                       build, then serve on loopback
#   scripts/web.sh --build-only          build and print the download sizes
#   scripts/web.sh --bind ADDR [--port N]  serve on another address (a phone on the same network)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=1
serve_args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --build-only) serve=0 ;;
        --bind | --port) serve_args+=("$1" "${2:?$1 needs a value}"); shift ;;
        *) echo "usage: scripts/web.sh [--build-only] [--bind ADDR] [--port N]" >&2; exit 2 ;;
    esac
    shift
done

# Debian's Emscripten needs Debian's Python and its Node modules (see docs/WEB.md).
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
jobs="${RINGFALL_JOBS:-6}"
cmake --preset desktop >/dev/null
cmake --build --preset desktop --target ringfall -- -j"$jobs"
cmake --preset web >/dev/null
cmake --build --preset web -- -j"$jobs"
[ "$serve" = 1 ] || exit 0
exec /usr/bin/python3 web/tools/serve.py build/web/site "${serve_args[@]}"
