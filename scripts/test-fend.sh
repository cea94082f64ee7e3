#!/usr/bin/env bash
# Front-end unit tests and end-to-end tests, when the front end exists.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f fend/package.json ] || exit 0
cd fend
npm test --silent
