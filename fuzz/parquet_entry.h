#pragma once
// What the Parquet fuzz target runs on one input, shared with the regression
// test that replays the seeds and saved crashes. Returns normally or aborts
// when an invariant breaks (sanitizers catch the rest).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/budget.h"
#include "base/text.h"
#include "tvl/project_file.h"

namespace tavlin::fuzz {

inline void check_parquet(bool ok) {
  if (!ok) std::abort();
}

// Any bytes as a project's Parquet member, read as opening a project reads
// it. Claimed sizes are judged against the memory budget, not the fuzzer's
// memory: a small budget keeps each run small, whatever the input claims.
inline void parquet(const uint8_t* data, size_t size) {
  const uint64_t held = static_cast<uint64_t>(std::max<int64_t>(0, budget::counted_bytes()));
  budget::ScopedLimit limit(held + (uint64_t{256} << 20));
  auto t = tvl::parquet_to_table(std::string(reinterpret_cast<const char*>(data), size));
  if (!t.ok()) return;
  for (const auto& name : t->columns) check_parquet(text::is_valid_utf8(name));
  check_parquet(t->data.size() <= t->columns.size());
  for (const auto& c : t->data) check_parquet(c.stored() <= t->row_count());
  if (t->row_count() <= (1u << 20)) check_parquet(t->fault().empty());
}

}  // namespace tavlin::fuzz
