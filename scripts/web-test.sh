#!/usr/bin/env bash
# The browser test: Debian's Chromium, headless with software WebGL 2, against the site that
# scripts/web.sh builds (build/web/site). Installs its driver (puppeteer-core, no browser of
# its own) from web/test/package-lock.json into build/web/browser-test the first time.
# Screenshots land in build/web/test-shots.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/web/site/index.html ] || { echo "no site in build/web/site: run scripts/web.sh --build-only first" >&2; exit 1; }
driver=build/web/browser-test
mkdir -p "$driver"
if [ ! -d "$driver/node_modules" ] || ! cmp -s web/test/package-lock.json "$driver/package-lock.json"; then
    cp web/test/package.json web/test/package-lock.json "$driver/"
    (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
fi
exec node web/test/browser-test.mjs --site build/web/site --modules "$driver/node_modules" \
    --shots build/web/test-shots --chromium "${CHROMIUM:-/usr/bin/chromium}"
