#pragma once
// The Parquet bytes the project writer makes of a table.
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

}  // namespace tavlin::testing
