#!/usr/bin/env bash
# Front-end checks, when the front end exists: the import direction of the
# folders' layers, no import circle, the unit tests (vitest) and the
# end-to-end tests (Chromium over the export in fend/out with
# build/tavlin-requests). All run even when one fails.
set -uo pipefail
cd "$(dirname "$0")/.."
[ -f fend/package.json ] || exit 0
# The shared tools sit beside the repository; TAVLIN_SHARED names another place.
cycles="$(cd "${TAVLIN_SHARED:-../shared}" 2>/dev/null && pwd)/tools/ts_cycles.py"
cd fend
status=0
npm run --silent lint:layers || status=1
if [ -f "$cycles" ]; then
  python3 "$cycles" src || status=1
else
  # The layer check above refuses circles too; this is a second opinion.
  echo "ts_cycles.py not found (set TAVLIN_SHARED to the shared folder): circles checked by the layer rules only" >&2
fi
npx vitest run --passWithNoTests || status=1
node e2e/run.mjs || status=1
exit $status
