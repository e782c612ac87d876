#!/usr/bin/env bash
# Installs the Debian 12 packages Ringfall builds and runs with (run as root or through sudo).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
# shellcheck disable=SC2046
"${as_root[@]}" apt-get install -y --no-install-recommends $(grep -v '^#' "$here/debian-packages.txt")
