#!/usr/bin/env bash
# Builds the web front end's static export (fend/out) when the front end exists.
# Skipped when no front-end source is newer than the last export, so a build
# with nothing changed leaves fend/out (and so the embedded table) untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f fend/package.json ] || exit 0
cd fend
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
# The stamp lives in node_modules: a fresh install exports again.
stamp=node_modules/.cache/tavlin-export.stamp
sources=(app src public package.json package-lock.json next.config.mjs tsconfig.json)
if [ -f out/index.html ] && [ -f "$stamp" ] &&
  [ -z "$(find "${sources[@]}" -newer "$stamp" ! -name '*.test.ts' ! -name '*.test.tsx' -print -quit 2>/dev/null)" ]; then
  echo "Front-end export is up to date"
  exit 0
fi
mkdir -p "$(dirname "$stamp")"
# Taken before the build, so a source saved during it still counts as newer.
touch "$stamp.next"
NEXT_TELEMETRY_DISABLED=1 npm run build --silent
mv "$stamp.next" "$stamp"
