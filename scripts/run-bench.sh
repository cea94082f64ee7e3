#!/usr/bin/env bash
# Writes the large inputs once (deterministic) and runs every benchmark.
#
# Usage: scripts/run-bench.sh   (or make bench)
#   TAVLIN_BENCH_ROWS=n    rows of the orders file (default 1000000)
#   TAVLIN_BENCH_DATA=dir  where the inputs are written (default build-bench/data)
#   TAVLIN_BENCH_BIG=1     also the side-by-side rows at 10,000,000 rows: writes a
#                          1.4 GB csv once and adds about 5 minutes; opt-in, as
#                          the whole run would otherwise pass 10 minutes
set -euo pipefail
cd "$(dirname "$0")/.."
data="${TAVLIN_BENCH_DATA:-build-bench/data}"
rows="${TAVLIN_BENCH_ROWS:-1000000}"
mkdir -p "$data"
if [ ! -f "$data/orders_${rows}.csv" ]; then
  /usr/bin/python3 ../shared/bench/make_big.py --rows "$rows" --out "$data"
fi
/usr/bin/python3 bench/make_wide_csv.py "$data"
if [ "${TAVLIN_BENCH_BIG:-}" = 1 ] && [ ! -f "$data/orders_10000000.csv" ]; then
  /usr/bin/python3 ../shared/bench/make_big.py --rows 10000000 --skip-xlsx --cp1251-rows 1000 --out "$data"
fi
export TAVLIN_BENCH_DATA="$(cd "$data" && pwd)"
export TAVLIN_BENCH_ROWS="$rows"
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
# DuckDB for Node, the side-by-side yardstick (skipped when npm cannot install it).
if [ ! -d bench/duckdb/node_modules ] && command -v npm >/dev/null; then
  (cd bench/duckdb && npm ci --no-audit --no-fund --loglevel=error) || echo "DuckDB yardstick not installed" >&2
fi
for s in bench/*.py; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  /usr/bin/python3 "$s"
done
# The page's preview in Chromium against the request runner (skips itself when
# the front-end export, Chromium, the runner or the data file is missing).
if command -v node >/dev/null && [ -d fend/node_modules/playwright-core ]; then
  echo "== bench-preview"
  node fend/e2e/bench-preview.mjs
fi
