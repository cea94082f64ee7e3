#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a while:
#   fuzz/run.sh <name> [seconds] [seed folders...]
# e.g. fuzz/run.sh xls 300 ../shared/testdata/calamine
#      fuzz/run.sh delimited 300 ../shared/testdata/csv-spectrum/csvs ../shared/testdata/duckdb
#      fuzz/run.sh xlsx_file 300 ../shared/testdata/poi; fuzz/run.sh xlsx_parts 300
#      fuzz/run.sh parquet 300 tests/data/parquet   (or `make fuzz`)
# Needs clang with its fuzzer runtime (Debian: clang). Not part of `make test`.
# Inputs that crash are written to build-fuzz/crash-*; keep each as a small
# regression file under tests/data/fuzz/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1"; seconds="${2:-60}"; shift $(( $# < 2 ? $# : 2 ))
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLIN_FUZZ=ON -DTAVLIN_SHELL=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target "fuzz_${name}" -j 4
corpus="build-fuzz/corpus-${name}"
mkdir -p "$corpus"
seeds=()
[ -d "tests/data/fuzz/${name}" ] && seeds+=("$PWD/tests/data/fuzz/${name}")
[ -d "fuzz/seeds/${name}" ] && seeds+=("$PWD/fuzz/seeds/${name}")
# Seeds a program writes (forged shapes, built by the tests' own helpers).
if [ -f "fuzz/${name}_seeds.cpp" ]; then
  cmake --build build-fuzz --target "${name}_seeds" -j 4
  mkdir -p "build-fuzz/seeds-${name}"
  "build-fuzz/fuzz/${name}_seeds" "build-fuzz/seeds-${name}"
  seeds+=("$PWD/build-fuzz/seeds-${name}")
fi
for d in "$@"; do seeds+=("$(cd "$d" && pwd)"); done
corpus="$PWD/$corpus"
cd build-fuzz
./fuzz/"fuzz_${name}" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=10 -max_len=262144 \
  "$corpus" "${seeds[@]}"
