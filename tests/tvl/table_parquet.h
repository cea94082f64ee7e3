#pragma once
// Project members as the writer makes them: a table's Parquet bytes, and a
// manifest of a fixed time and version.
#include <gtest/gtest.h>

#include <string>

#include "formats/byte_sink.h"
#include "tvl/project_file.h"

namespace tavlin::testing {

inline std::string parquet_of(const Table& t) {
  formats::StringSink s;
  EXPECT_TRUE(tvl::table_to_parquet(t, s).ok());
  return s.take();
}

inline std::string manifest_ok() {
  return tvl::make_manifest("2024-01-01T00:00:00+00:00", "0.1.0", nullptr).dump(2);
}

}  // namespace tavlin::testing
