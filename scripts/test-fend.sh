#!/usr/bin/env bash
# Front-end unit tests (vitest) and end-to-end tests (Chromium over the export
# in fend/out with build/tavlin-requests), when the front end exists. Both run
# even when the first fails.
set -uo pipefail
cd "$(dirname "$0")/.."
[ -f fend/package.json ] || exit 0
cd fend
status=0
npx vitest run --passWithNoTests || status=1
node e2e/run.mjs || status=1
exit $status
