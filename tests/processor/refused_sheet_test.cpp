// A sheet large enough to be read in pieces on worker threads, loaded under a
// budget its texts do not fit: the load answers "Out of memory" and the state
// loaded before stays as it was, its bytes counted as before.
#include <gtest/gtest.h>

#include "base/big_alloc.h"
#include "base/budget.h"
#include "request_helpers.h"
#include "support/zip_builder.h"
#include "workbook/xlsx_fixture.h"

namespace tavlin::processor {
namespace {

TEST(RefusedSheet, ALoadPastTheBudgetLeavesTheStateAsItWas) {
  // Over the size from which a sheet is read in pieces (8 MiB).
  std::string rows;
  for (int i = 1; i <= 36000; ++i) {
    const std::string n = std::to_string(i);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + std::string(220, 'x') + n +
            "</t></is></c></row>";
  }
  tavlin::testing::Book b;
  b.sheets = {{"S", rows}};
  const std::string path =
      tavlin::testing::write_book(tavlin::testing::temp_dir("refused_sheet"), "big.xlsx",
                                 tavlin::testing::book_members(b));

  Processor p = testing::loaded(testing::numbered_table(1000));
  // Held beside the state: the budget has room for the sheet's bytes, not
  // for its texts.
  const CountedVector<char> held_too(size_t{16} << 20);
  const std::string state = p.process(R"({"get_full_preview":true})") + p.process(R"({"get_col_types":true})");
  const int64_t held = budget::counted_bytes();
  {
    budget::ScopedLimit limit(held + (2 << 20));
    EXPECT_EQ(testing::send(p, JsonValue{{"master_file", path}}.dump()), testing::failure("Out of memory"));
  }
  // Other threads' batches blur the count by up to 64 KiB each.
  EXPECT_NEAR(static_cast<double>(budget::counted_bytes() - held), 0.0, 1 << 20);
  EXPECT_EQ(p.process(R"({"get_full_preview":true})") + p.process(R"({"get_col_types":true})"), state);
  EXPECT_EQ(testing::send(p, JsonValue{{"master_file", path}}.dump())["stats"], JsonValue::parse("[35999,1]"));
}

}  // namespace
}  // namespace tavlin::processor
