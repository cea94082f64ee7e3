// Replays the inputs the fuzz targets found trouble with (tests/data/fuzz/<target>/)
// and the fuzz seeds, under the sanitizers of the test build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/entries.h"

namespace fs = std::filesystem;

namespace {

void replay(const std::string& target, void (*entry)(const uint8_t*, size_t)) {
  for (const fs::path& dir :
       {fs::path(TAVLIN_TESTDATA) / "fuzz" / target, fs::path(TAVLIN_SOURCE_DIR) / "fuzz/seeds" / target}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& f : fs::directory_iterator(dir)) {
      SCOPED_TRACE(f.path().string());
      std::ifstream in(f.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
  }
}

}  // namespace

TEST(FuzzRegressions, Delimited) { replay("delimited", tavlin::fuzz::delimited); }
TEST(FuzzRegressions, XlsxFile) { replay("xlsx_file", tavlin::fuzz::xlsx_file); }
TEST(FuzzRegressions, XlsxParts) { replay("xlsx_parts", tavlin::fuzz::xlsx_parts); }
