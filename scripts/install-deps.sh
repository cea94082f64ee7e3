#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it only
# calls apt-get when something is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# A list other than the project's may be named (the fuzzing tools).
list="${1:-$here/deps-debian.txt}"
mapfile -t pkgs < <(grep -v '^\s*#' "$list" | sed '/^\s*$/d')
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale for the test that runs the number paths under it.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo localedef -i ru_RU -f UTF-8 ru_RU.UTF-8 || echo "warning: could not generate ru_RU.UTF-8" >&2
fi

# The independent Parquet reader the tests compare our project files with.
oracle="$here/../tools/parquet-oracle"
if [ -f "$oracle/package-lock.json" ] && [ ! -d "$oracle/node_modules" ] && command -v npm >/dev/null; then
  (cd "$oracle" && npm ci --no-audit --no-fund --loglevel=error) || echo "warning: npm ci failed in tools/parquet-oracle" >&2
fi
