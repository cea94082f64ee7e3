#pragma once
// What the Parquet fuzz target runs on one input, shared with the regression
// test that replays the seeds and saved crashes. Returns normally or aborts
// when an invariant breaks (sanitizers catch the rest).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text.h"
#include "formats/parquet_reader.h"
#include "tvl/project_file.h"

namespace tavlin::fuzz {

inline void check_parquet(bool ok) {
  if (!ok) std::abort();
}

// Any bytes as a project's Parquet member: the reader with a small allowance,
// then, for small inputs, the whole table conversion.
inline void parquet(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto pf = formats::parquet::ParquetFile::open(bytes);
  if (!pf.ok()) return;
  const size_t ncols = pf->fields().size();
  // Claimed sizes are checked against the budget, not the fuzzer's memory:
  // read only what a small run can hold.
  uint64_t cells = 0;
  if (__builtin_mul_overflow(pf->total_rows(), std::max<uint64_t>(ncols, 1), &cells) || cells > (1u << 20)) return;
  formats::parquet::ByteAllowance allowance(64u << 20);
  for (size_t g = 0; g < pf->row_group_count(); ++g) {
    auto cols = pf->read_row_group(g, allowance);
    if (!cols.ok()) continue;
    check_parquet(cols->size() == ncols);
    for (const auto& c : *cols) {
      check_parquet(c.size() == pf->row_group_rows(g));
      if (c.kind != formats::parquet::ColumnKind::String) continue;
      for (size_t i = 0; i < c.size(); ++i) {
        check_parquet(c.text_index(i) < c.text_count());
        (void)c.str(i);
      }
    }
  }
  if (size > 4096) return;
  auto t = tvl::parquet_to_table(bytes);
  if (!t.ok()) return;
  for (const auto& name : t->columns) check_parquet(text::is_valid_utf8(name));
  check_parquet(t->data.size() <= t->columns.size());
  for (const auto& c : t->data) check_parquet(c.stored() <= t->row_count());
}

}  // namespace tavlin::fuzz
