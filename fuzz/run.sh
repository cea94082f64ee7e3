#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# while: FUZZ_SECONDS (default 180) per target, FUZZ_TARGETS to pick some.
# Crashes land in build-fuzz/artifacts/<target>/; keep each one as a
# regression input under tests/data/fuzz/<target>/ (replayed by test_loader).
# Not part of `make test`; needs clang with its fuzzer runtime (Debian: clang).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
out="$root/build-fuzz"
secs="${FUZZ_SECONDS:-180}"
targets="${FUZZ_TARGETS:-delimited xlsx_file xlsx_parts}"
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

# The engine modules, built by the project's CMake with clang and fuzzer instrumentation.
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLIN_SHELL=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$san -fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="$san" >/dev/null
cmake --build "$out" --target tavlin_loader -j 4
libs=()
for m in loader workbook encoding formats table; do libs+=("$out/src/rend/$m/libtavlin_$m.a"); done
libs+=($(pkg-config --libs libarchive expat icu-uc zlib liblzma libzstd pugixml libbrotlidec libbrotlienc) -lbz2 -lsnappy -lpthread)

for t in $targets; do
  clang++ -std=c++20 -O1 -g $san -fsanitize=fuzzer -I"$root/src/rend" -I"$root/tests" \
    -DTAVLIN_BINARY_DIR="\"$out\"" "$root/fuzz/fuzz_$t.cpp" "$root/tests/support/zip_builder.cpp" "${libs[@]}" \
    -o "$out/fuzz_$t"
  corpus="$out/corpus/$t"
  mkdir -p "$corpus" "$out/artifacts/$t"
  # Seeds: the shared test files, the committed seeds and the saved crash inputs.
  case "$t" in
    delimited) find ../shared/testdata \( -name '*.csv' -o -name '*.txt' \) -size -64k -exec cp -n {} "$corpus/" \; ;;
    xlsx_file) find ../shared/testdata \( -name '*.xlsx' -o -name '*.xlsm' \) -size -256k -exec cp -n {} "$corpus/" \; ;;
  esac
  for d in "$root/fuzz/seeds/$t" "$root/tests/data/fuzz/$t"; do
    [ -d "$d" ] && cp -n "$d"/* "$corpus/" 2>/dev/null
  done
  echo "== fuzz_$t for ${secs}s"
  (cd "$out/artifacts/$t" && "$out/fuzz_$t" -max_total_time="$secs" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
     -print_final_stats=1 "$corpus") || echo "fuzz_$t stopped on a finding: see $out/artifacts/$t"
done
