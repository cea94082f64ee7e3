/*
 * Drives a Processor with JSON requests and checks how it chooses, slices and writes out its
 * current view table. A test typically loads a table, sends one or more requests, then compares
 * the reply with the state left in p.df, where the filtered or grouped result can replace the
 * view. process takes and returns text, while dispatch takes a parsed request and gives a reply
 * object, so the full preview tests hold the two against each other. The last tests cover the size
 * check made before a full preview is written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/budget.h"
#include "processor/full_preview_text.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

using testing::failure;
using testing::keys_of;
using testing::loaded;
using testing::make_table;
using testing::numbered_table;
using testing::send;

// A missing grouped result is no failure: the reply says empty, and the view stays as the
// selection before it left it.
TEST(SwitchPreview, GroupedWithoutResultAnswersEmpty) {
  Processor p = loaded(numbered_table(5));
  send(p, R"({"selected_columns":["name"]})");
  EXPECT_EQ(p.process(R"({"switch_preview":"grouped"})"), R"({"status":"ok","empty":true})");
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"name"}));
}

// The grouped table is taken just for the exact text "grouped"; "Grouped", null, an array and a
// number all give the filtered side. That side follows the selected columns in their requested
// order. In the last case header_row comes after the selection and both columns are back, so a
// selection does not outlive it.
TEST(SwitchPreview, WhichTableBecomesTheView) {
  const char* select_name = R"({"selected_columns":["name"]})";
  struct Case {
    std::vector<const char*> setup;
    const char* value;
    std::vector<std::string> columns;
    size_t rows;
  };
  const Case cases[] = {
      {{}, R"("filtered")", {"id", "name"}, 25},
      {{R"({"selected_columns":["name","id"]})"}, R"("filtered")", {"name", "id"}, 25},
      {{select_name}, R"("grouped")", {"total"}, 2},
      {{select_name}, R"("Grouped")", {"name"}, 25},
      {{select_name}, R"(null)", {"name"}, 25},
      {{select_name}, R"(["grouped"])", {"name"}, 25},
      {{select_name}, R"(1)", {"name"}, 25},
      {{select_name, R"({"header_row":0})"}, R"("filtered")", {"id", "name"}, 25},
  };
  for (const Case& c : cases) {
    Processor p = loaded(numbered_table(25));
    p.df->grouped = make_table({"total"}, {{"1"}, {"2"}});
    for (const char* r : c.setup) send(p, r);
    // No case expects this column, so a request that leaves the old view standing fails the test.
    p.df->view = make_table({"other"}, {});
    JsonValue reply = send(p, std::string(R"({"switch_preview":)") + c.value + "}");
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "stats", "data_preview"})) << c.value;
    EXPECT_EQ(p.df->view->columns, c.columns) << c.value;
    EXPECT_EQ(reply["stats"], JsonValue({c.rows, c.columns.size()})) << c.value;
    // The preview stops at 23 rows, while stats counts all 25.
    EXPECT_EQ(reply["data_preview"]["rows"].size(), std::min<size_t>(c.rows, 23)) << c.value;
  }
}

// The selection is set by hand, so no filtered table exists yet. The switch must then pick the
// columns from the loaded table.
TEST(SwitchPreview, SelectionWithoutFilteredResultSelectsFromBase) {
  Processor p = loaded(numbered_table(3));
  p.df->selected_columns = {"name"};
  send(p, R"({"switch_preview":"filtered"})");
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"name"}));
  EXPECT_EQ(p.df->view->row_count(), 3u);
}

TEST(SwitchPreview, ViewIsACopy) {
  Processor p = loaded(numbered_table(3));
  p.df->grouped = numbered_table(2);
  send(p, R"({"switch_preview":"grouped"})");
  p.df->view.edit().set_row_count(0);
  EXPECT_EQ(p.df->grouped->row_count(), 2u);
  send(p, R"({"switch_preview":"grouped"})");
  EXPECT_EQ(p.df->view->row_count(), 2u);
}

struct SliceCase {
  const char* members;
  size_t rows;  // of the view
  uint64_t start;
  size_t count;
};

// The start is held to rows minus limit, so a window stays full: offset 100 with limit 50 in 120
// rows starts at 70. Limit 0 gives no rows but still a start. A mode that is missing or not text
// acts as head, while an unknown text such as "HEAD" acts as window. A limit that is no unsigned
// integer falls back to 50, and such an offset to 0.
TEST(PreviewSlice, WindowsAtTheirBounds) {
  // The huge offsets guard against adding offset and limit in 64 bits: 18446744073709551614 plus 2
  // wraps to 0, yet the window must start at 118. 18446744073709551616 does not fit an unsigned
  // 64-bit integer, so that offset reads as 0.
  const SliceCase cases[] = {
      {R"("mode":"head","limit":50)", 120, 0, 50},
      {R"("mode":"tail","limit":50)", 120, 70, 50},
      {R"("mode":"window","offset":100,"limit":50)", 120, 70, 50},
      {R"("mode":"window","limit":50)", 120, 0, 50},
      {R"("mode":"window","offset":30)", 120, 30, 50},
      {R"("mode":"head","limit":0)", 120, 0, 0},
      {R"("mode":"tail","limit":0)", 120, 120, 0},
      {R"("mode":"window","offset":7,"limit":0)", 120, 7, 0},
      {R"("mode":"window","offset":500,"limit":0)", 120, 120, 0},
      {R"("mode":"window","limit":0)", 120, 0, 0},
      {R"("mode":"head","limit":500)", 120, 0, 120},
      {R"("mode":"tail","limit":500)", 120, 0, 120},
      {R"("mode":"window","offset":60,"limit":500)", 120, 0, 120},
      {R"("limit":10)", 120, 0, 10},
      {R"("mode":3,"offset":30,"limit":10)", 120, 0, 10},
      {R"("mode":null,"offset":30,"limit":10)", 120, 0, 10},
      {R"("mode":"HEAD","offset":30,"limit":50)", 120, 30, 50},
      {R"("mode":"Tail","offset":30,"limit":50)", 120, 30, 50},
      {R"("mode":"","offset":119,"limit":5)", 120, 115, 5},
      {R"("mode":"tail","limit":10.0)", 120, 70, 50},
      {R"("mode":"tail","limit":"10")", 120, 70, 50},
      {R"("mode":"tail","limit":-1)", 120, 70, 50},
      {R"("mode":"window","offset":10.0,"limit":5)", 120, 0, 5},
      {R"("mode":"window","offset":-5,"limit":5)", 120, 0, 5},
      {R"("mode":"window","offset":"5","limit":5)", 120, 0, 5},
      {R"("mode":"window","offset":18446744073709551615,"limit":18446744073709551615)", 120, 0, 120},
      {R"("mode":"window","offset":18446744073709551615,"limit":3)", 120, 117, 3},
      {R"("mode":"window","offset":18446744073709551614,"limit":2)", 120, 118, 2},
      {R"("mode":"tail","limit":18446744073709551615)", 120, 0, 120},
      {R"("mode":"window","offset":18446744073709551616,"limit":3)", 120, 0, 3},
      {R"("mode":"tail","limit":50)", 0, 0, 0},
      {R"("mode":"window","offset":5,"limit":50)", 0, 0, 0},
  };
  for (const SliceCase& c : cases) {
    Processor p = loaded(numbered_table(c.rows));
    JsonValue reply = send(p, std::string(R"({"get_preview_slice":true,)") + c.members + "}");
    ASSERT_EQ(keys_of(reply), (std::vector<std::string>{"status", "data_preview"})) << c.members << reply;
    const JsonValue& dp = reply["data_preview"];
    EXPECT_EQ(keys_of(dp), (std::vector<std::string>{"columns", "rows", "start", "total"}));
    EXPECT_EQ(dp["columns"], JsonValue({"id", "name"}));
    EXPECT_EQ(dp["start"], c.start) << c.members;
    EXPECT_TRUE(dp["start"].is_number_unsigned() && dp["total"].is_number_unsigned());
    EXPECT_EQ(dp["total"], c.rows) << c.members;
    ASSERT_EQ(dp["rows"].size(), c.count) << c.members;
    for (size_t i = 0; i < c.count; ++i) {
      // Ids equal row indexes here, so this proves which rows came back and not just how many.
      ASSERT_EQ(dp["rows"][i]["id"], c.start + i) << c.members;
      EXPECT_EQ(dp["rows"][i]["name"], "r" + std::to_string(c.start + i));
    }
  }
}

// The member's presence asks for the slice, even with a null value. A tail of 2 in 30 rows starts
// at row 28.
TEST(PreviewSlice, ReadsTheCurrentViewAndChangesNothing) {
  Processor p = loaded(numbered_table(30));
  send(p, R"({"selected_columns":["name"]})");
  JsonValue reply = send(p, R"({"get_preview_slice":null,"mode":"tail","limit":2})");
  EXPECT_EQ(reply["data_preview"]["rows"], JsonValue::parse(R"([{"name":"r28"},{"name":"r29"}])"));
  EXPECT_EQ(p.df->view->col_count(), 1u);
  EXPECT_TRUE(p.df->filtered);
}

TEST(FullPreview, EveryRowWithoutStartAndTotal) {
  Processor p = loaded(numbered_table(45));
  JsonValue reply = send(p, R"({"get_full_preview":true})");
  ASSERT_EQ(keys_of(reply), (std::vector<std::string>{"status", "data_preview"}));
  EXPECT_EQ(keys_of(reply["data_preview"]), (std::vector<std::string>{"columns", "rows"}));
  ASSERT_EQ(reply["data_preview"]["rows"].size(), 45u);
  EXPECT_EQ(reply["data_preview"]["rows"][44], JsonValue::parse(R"({"id":44,"name":"r44"})"));

  Processor empty = loaded(make_table({"a"}, {}));
  EXPECT_EQ(empty.process(R"({"get_full_preview":1})"),
            R"({"status":"ok","data_preview":{"columns":["a"],"rows":[]}})");
}

// A JSON object holds one member per name: the first a fixes the place, and the third column's 3
// replaces its 1. The columns list still has both.
TEST(FullPreview, RepeatedNamesGiveOneMemberWithTheLaterValue) {
  Processor p = loaded(make_table({"a", "b", "a"}, {{"1", "2", "3"}}));
  EXPECT_EQ(p.process(R"({"get_full_preview":true})"),
            R"({"status":"ok","data_preview":{"columns":["a","b","a"],"rows":[{"a":3,"b":2}]}})");
}

TEST(Previews, WithoutAFile) {
  Processor p;
  EXPECT_EQ(p.process(R"({"get_preview_slice":true})"), R"({"status":"500","message":"No file loaded"})");
  EXPECT_EQ(p.process(R"({"get_full_preview":true})"), R"({"status":"500","message":"No file loaded"})");
  EXPECT_EQ(send(p, R"({"switch_preview":"filtered"})"), failure("No master file loaded"));
}

}  // namespace
}  // namespace tavlin::processor

namespace tavlin::processor {
namespace {

// The full preview is written straight to text; it must equal the reply
// object's own compact text.
TEST(FullPreview, StreamedTextEqualsTheReplyObject) {
  Table t;
  t.columns = {"a", "b\"q", "a", "é\n", "j"};
  auto s = [](std::string_view v) { return Cell::string(v); };
  // The smallest signed value is written as a subtraction because 9223372036854775808 does not fit
  // a signed 64-bit literal. The last two rows store fewer cells than there are columns.
  t.assign_rows({
      {Cell::uint(18446744073709551615u), Cell::integer(-9223372036854775807 - 1), Cell::real(1e16), s("x\ty"),
       Cell::from_json(JsonValue::parse(R"({"k":[1,"\u0001",null]})"))},
      {Cell::real(1.5e-7), Cell::real(-0.0), Cell::real(2.0), s(std::string("\x01\x1f\x7f\\/\"", 6)),
       Cell::boolean(false)},
      {Cell::real(0.1), Cell(), Cell::real(123456789012345680.0), s("日本語 😀"), s("")},
      {s("short row")},
      {},
  });
  Processor p = testing::loaded(t);
  const std::string request = R"({"get_full_preview":true})";
  // process writes the text directly and dispatch builds the object, so a change to one writer
  // must be matched in the other.
  EXPECT_EQ(p.process(request), p.dispatch(JsonValue::parse(request)).dump());
}

TEST(FullPreview, InvalidTextFailsToEncode) {
  Processor p = testing::loaded(make_table({"a"}, {{"1"}}));
  // The broken byte goes in after loading and as the last row, so the tail slice of 1 below meets
  // it too.
  p.df->view.edit().push_row(Row{Cell::string("bad \xFF")});
  JsonValue reply = JsonValue::parse(p.process(R"({"get_full_preview":true})"));
  EXPECT_EQ(reply["status"], "500");
  EXPECT_EQ(reply["message"].get<std::string>().rfind("JSON encode failed: ", 0), 0u) << reply;
  reply = JsonValue::parse(p.process(R"({"get_preview_slice":true,"mode":"tail","limit":1})"));
  EXPECT_EQ(reply["message"].get<std::string>().rfind("JSON encode failed: ", 0), 0u) << reply;
  EXPECT_TRUE(text::is_valid_utf8(reply.dump()));
}

}  // namespace
}  // namespace tavlin::processor

namespace tavlin::processor {
namespace {

// Rows are written in slices on several threads; the text must not depend on
// where the slices and their waves end.
TEST(FullPreview, SlicedTextEqualsTheReplyObject) {
  std::mt19937_64 rng(11);
  std::vector<Row> rows;
  for (size_t i = 0; i < 140001; ++i) {
    double d;
    // Random bits read as a double reach magnitudes and digit counts that computed values would
    // miss. NaN and infinity are replaced because JSON has no number for them.
    uint64_t bits = rng();
    std::memcpy(&d, &bits, sizeof d);
    Cell x = std::isfinite(d) ? Cell::real(d) : Cell::real(static_cast<double>(i) / 7);
    Row r{std::move(x), Cell::string(i % 3 ? "t\"" + std::to_string(i) : "")};
    if (i % 1000 == 5) r.resize_stored(1);
    rows.push_back(std::move(r));
  }
  Processor p = testing::loaded(Table::from_rows({"x", "y"}, rows));
  const std::string request = R"({"get_full_preview":true})";
  EXPECT_EQ(p.process(request), p.dispatch(JsonValue::parse(request)).dump());
}

// A thread may reach row 139000 first, but the failure must come from row 20000, whose bad byte
// 0xFE is at index 2. The later row would give index 4 and 0xFF.
TEST(FullPreview, FirstInvalidTextInRowOrderNamesTheFailure) {
  std::vector<Row> rows(140001, Row{Cell::string("ok")});
  rows[139000] = {Cell::string("bad \xFF")};
  rows[20000] = {Cell::string("ab\xFE")};
  Processor p = testing::loaded(Table::from_rows({"a"}, rows));
  JsonValue reply = JsonValue::parse(p.process(R"({"get_full_preview":true})"));
  EXPECT_EQ(reply["message"], "JSON encode failed: invalid UTF-8 byte at index 2: 0xFE") << reply;
}

}  // namespace
}  // namespace tavlin::processor

namespace tavlin::processor {
namespace {

// Every row repeats every member name: a long name times the rows is the
// reply's size, counted before any of it is written.
TEST(FullPreview, TextFloorMatchesTheTextItCounts) {
  // Integers, booleans, nulls and plain text have a length known in advance, so the floor must
  // equal the real size, even with a repeated name, an empty row and a cell past the columns.
  Table plain;
  plain.columns = {"a", "bb", "a", "ccc"};
  plain.assign_rows({{Cell::string("x"), Cell::uint(12345), Cell::integer(-77), Cell()},
                {Cell::boolean(true), Cell::boolean(false)},
                {},
                {Cell::string("long text beyond the inline cells"), Cell::integer(0), Cell::string(""),
                 Cell::uint(18446744073709551615u), Cell::string("past the columns")}});
  EXPECT_EQ(full_preview_text_floor(plain), full_preview_reply_text(plain).size());
  Table none;
  EXPECT_EQ(full_preview_text_floor(none), full_preview_reply_text(none).size());

  // Floats and escapes take more than counted, never less.
  Table escaped = make_table({"q\"", "f"}, {});
  // JSON writes the tab as two bytes and the control character as six. A floor above the real size
  // would refuse replies that fit.
  escaped.assign_rows({{Cell::string("tab\there"), Cell::real(0.1)}, {Cell::string("\x01"), Cell::real(-1e300)}});
  EXPECT_LT(full_preview_text_floor(escaped), full_preview_reply_text(escaped).size());
}

TEST(FullPreview, ReplyPastTheBudgetIsRefusedBeforeItIsWritten) {
  const std::string name(4096, 'n');
  Table t = make_table({name, "b"}, {});
  for (int i = 0; i < 10; ++i) t.push_row({Cell::integer(i), Cell::string("v")});
  const uint64_t size = full_preview_reply_text(t).size();
  EXPECT_GT(size, 10 * name.size());
  // The limit is inclusive: a budget of exactly the reply's size passes, one byte less is refused.
  EXPECT_EQ(check_full_preview_size(t, size), std::nullopt);
  auto refused = check_full_preview_size(t, size - 1);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), "Full preview too large: 10 rows x 2 columns exceed the available memory");
}

TEST(FullPreview, LongColumnNameTimesTheRowsIsRefusedWithTheStateKept) {
  // One name of 1 MiB in more rows than the budget's mebibytes: the reply
  // would outgrow the budget, though the table itself is small.
  const std::string name(size_t{1} << 20, 'h');
  // Division drops the remainder and the extra row makes up for it, so the names alone exceed the
  // budget: 100 MiB, for example, would give 101 rows.
  const size_t rows = budget::max_bytes() / name.size() + 1;
  Table t = make_table({name}, {});
  t.set_row_count(rows);
  Processor p = loaded(t);
  const std::string expected = R"({"status":"500","message":"Full preview too large: )" + std::to_string(rows) +
                               R"( rows x 1 columns exceed the available memory"})";
  EXPECT_EQ(p.process(R"({"get_full_preview":true})"), expected);
  EXPECT_EQ(p.dispatch(JsonValue::parse(R"({"get_full_preview":true})")).dump(), expected);
  EXPECT_EQ(p.df->view->row_count(), rows);
  // After the refusal a small slice still works on the same view and reports the full row count.
  EXPECT_EQ(JsonValue::parse(p.process(R"({"get_preview_slice":true,"limit":2})"))["data_preview"]["total"], rows);
}

}  // namespace
}  // namespace tavlin::processor
