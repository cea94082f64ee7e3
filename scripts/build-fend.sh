#!/usr/bin/env bash
# Builds the web front end's static export (fend/out) when the front end exists.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f fend/package.json ] || exit 0
cd fend
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
NEXT_TELEMETRY_DISABLED=1 npm run build --silent
