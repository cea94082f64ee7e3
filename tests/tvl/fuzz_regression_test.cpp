// Replays the Parquet fuzz seeds and the inputs the fuzz target found trouble
// with (tests/data/fuzz/parquet/), under the sanitizers of the test build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/parquet_entry.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, Parquet) {
  int seeds = 0;
  for (const fs::path& dir : {fs::path(TAVLIN_TESTDATA) / "fuzz/parquet", fs::path(TAVLIN_SOURCE_DIR) / "fuzz/seeds/parquet"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& f : fs::directory_iterator(dir)) {
      SCOPED_TRACE(f.path().string());
      std::ifstream in(f.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      tavlin::fuzz::parquet(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      // The committed seeds are valid files: they must keep reading.
      if (dir.filename() == "parquet" && dir.parent_path().filename() == "seeds") {
        ++seeds;
        auto t = tavlin::tvl::parquet_to_table(bytes);
        EXPECT_TRUE(t.ok()) << t.error().message();
      }
    }
  }
  EXPECT_GT(seeds, 0);
}
