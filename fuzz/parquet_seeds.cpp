// Writes the forged Parquet shapes of the reader's tests into a folder, as
// seeds for the Parquet fuzz target: fuzz/run.sh parquet makes them first.
//   parquet_seeds <folder>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "tvl/forged_parquet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  int written = 0;
  for (const auto& shape : tavlin::testing::forge::shapes()) {
    if (shape.parquet.size() > (64u << 10)) continue;  // the fuzzer takes short inputs
    std::string name;
    for (char c : shape.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::ofstream out(std::string(argv[1]) + "/" + name + ".parquet", std::ios::binary);
    out << shape.parquet;
    if (!out) return 1;
    ++written;
  }
  std::printf("%d seeds in %s\n", written, argv[1]);
  return 0;
}
