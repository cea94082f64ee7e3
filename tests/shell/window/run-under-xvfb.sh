#!/usr/bin/env bash
# Runs a window test in a virtual X server (1920x1080, wide enough for the
# 1688-pixel window) with openbox, which window-state calls need.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  status=0
  GDK_BACKEND=x11 "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit "$status"' run-under-xvfb "$@"
