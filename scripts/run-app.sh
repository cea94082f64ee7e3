#!/usr/bin/env bash
# Launches the application, or the request runner while the window does not exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/tavlin ]; then
  exec build/tavlin "$@"
fi
echo "The window application is not built yet; starting the request runner (one JSON request per line)." >&2
exec build/tavlin-requests
