#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/budget.h"
#include "formats/parquet_reader.h"
#include "formats/parquet_writer.h"
#include "formats/thrift_compact.h"
#include "support/zip_builder.h"
#include "table_parquet.h"
#include "tvl/project_file.h"

using namespace tavlin;
namespace fs = std::filesystem;
namespace tt = tavlin::testing;
using tt::parquet_of;

namespace {

// Expected cells written as JSON: numbers are floats (the only number kind
// a Parquet member gives back).
Row row_of(const JsonValue& a) {
  Row r;
  for (const auto& v : a) r.push_back(v.is_number() ? Cell::real(v.get<double>()) : Cell::from_json(v));
  return r;
}

std::string read_error(std::string bytes) {
  auto r = tvl::parquet_to_table(std::move(bytes));
  return r.ok() ? "ok" : r.error().message();
}

void put_u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A file whose footer is the given metadata bytes.
std::string with_footer(std::string body, const std::string& meta) {
  std::string f = "PAR1" + body + meta;
  put_u32(f, static_cast<uint32_t>(meta.size()));
  return f + "PAR1";
}

}  // namespace

TEST(Parquet, ForeignFixtures) {
  std::string dir = std::string(TAVLIN_TESTDATA) + "/parquet";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".parquet") continue;
    ++seen;
    std::string name = entry.path().stem().string();
    JsonValue want = JsonValue::parse(tt::read_file(dir + "/" + name + ".json"));
    auto got = tvl::parquet_to_table(tt::read_file(entry.path().string()));
    ASSERT_TRUE(got.ok()) << name << ": " << got.error().chain().front();
    EXPECT_EQ(got->columns, want["columns"].get<std::vector<std::string>>()) << name;
    ASSERT_EQ(got->row_count(), want["rows"].size()) << name;
    for (size_t i = 0; i < got->row_count(); ++i)
      EXPECT_EQ(got->row(i).to_row(), row_of(want["rows"][i])) << name << " row " << i;
  }
  EXPECT_GE(seen, 6);
}

TEST(Parquet, HostileInput) {
  std::string good = parquet_of([] {
    Table t;
    t.columns = {"a", "b"};
    for (int i = 0; i < 50; ++i) t.push_row({Cell::real(i), Cell::string("t" + std::to_string(i))});
    return t;
  }());
  // Metadata claiming 2^40 rows in one row group with one tiny column.
  formats::thrift::Writer m;
  m.field_i32(1, 1);
  m.begin_list(2, formats::thrift::Type::Struct, 2);
  m.begin_list_struct();
  m.field_binary(4, "schema");
  m.field_i32(5, 1);
  m.end_struct();
  m.begin_list_struct();
  m.field_i32(1, 0);
  m.field_i32(3, 1);
  m.field_binary(4, "x");
  m.end_struct();
  m.field_i64(3, int64_t{1} << 40);
  m.begin_list(4, formats::thrift::Type::Struct, 1);
  m.begin_list_struct();
  m.begin_list(1, formats::thrift::Type::Struct, 1);
  m.begin_list_struct();
  m.field_i64(2, 4);
  m.begin_struct(3);
  m.field_i32(1, 0);
  m.field_i32(4, 0);
  m.field_i64(5, int64_t{1} << 40);
  m.field_i64(7, 10);
  m.field_i64(9, 4);
  m.end_struct();
  m.end_struct();
  m.field_i64(3, int64_t{1} << 40);
  m.end_struct();
  m.stop();
  std::string huge = with_footer(std::string(10, '\0'), m.bytes());

  // Deeply nested unknown structs and a list longer than the footer.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep.push_back(static_cast<char>(0x1C));  // field +1, struct
  std::string long_list = std::string("\x19\xF9") + "\xFF\xFF\xFF\xFF\x0F";  // field 1: list of 2^32 - 1 i32

  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "Failed to open Parquet data"},
      {"magic only", "PAR1PAR1", "Failed to open Parquet data"},
      {"csv text", "a,b\n1,2\n", "Failed to open Parquet data"},
      {"encrypted footer", "PAR1" + std::string(20, 'x') + "PARE", "Failed to open Parquet data"},
      {"footer length past the start", good.substr(0, good.size() - 8) + "\xFF\xFF\xFF\x7FPAR1",
       "Failed to open Parquet data"},
      {"truncated", good.substr(0, good.size() / 2), "Failed to open Parquet data"},
      {"deep metadata", with_footer("", deep), "Failed to open Parquet data"},
      {"list longer than the footer", with_footer("", long_list), "Failed to open Parquet data"},
      {"2^40 rows", huge, "Project too large: 1099511627776 rows x 1 columns exceed the available memory"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.bytes), c.message) << c.what;

  // Damaged page data: every byte of the page area flipped in turn must give
  // either a table or the batch failure, never a crash.
  std::string pages = good;
  size_t footer = pages.size() - 8 - (static_cast<uint8_t>(pages[pages.size() - 8]) |
                                      static_cast<uint8_t>(pages[pages.size() - 7]) << 8);
  int failures = 0;
  for (size_t i = 4; i < footer; i += 3) {
    std::string bad = pages;
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    std::string msg = read_error(bad);
    if (msg != "ok") {
      EXPECT_EQ(msg, "Error reading Parquet batch") << i;
      ++failures;
    }
  }
  EXPECT_GT(failures, 0);

  // Damaged metadata: every footer byte changed in turn fails cleanly or reads.
  for (size_t i = footer; i < pages.size() - 8; ++i) {
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      std::string bad = pages;
      bad[i] = static_cast<char>(bad[i] ^ mask);
      std::string msg = read_error(bad);
      EXPECT_TRUE(msg == "ok" || msg == "Failed to open Parquet data" || msg == "Error reading Parquet batch" ||
                  msg == "Failed to build Parquet reader")
          << i << ": " << msg;
    }
  }
}

TEST(Parquet, IndependentReadersReadOurFiles) {
  std::string oracle = std::string(TAVLIN_SOURCE_DIR) + "/tools/parquet-oracle";
  if (!fs::exists(oracle + "/node_modules/hyparquet") || std::system("node --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "node or the oracle's packages are missing (scripts/install-deps.sh installs them)";
  Table t;
  t.columns = {"num", "text", "flag", "date", "Ünï ✓", "empty"};
  for (int i = 0; i < 2500; ++i) {
    t.push_row({i % 4 == 0 ? Cell() : Cell::real(i * 0.25 - 100), i % 3 ? Cell::string("t" + std::to_string(i % 17)) : Cell(),
                      Cell::boolean(i % 2 == 0), Cell::string("2024-01-0" + std::to_string(1 + i % 9)),
                      Cell::string(i == 7 ? std::string(2 << 20, 'z') : "я"), Cell()});
  }
  t.set(1, 0, Cell::string("nan"));  // stored as NaN
  std::string file = tt::temp_dir("parquet_oracle") + "/ours.parquet";
  tt::write_file(file, parquet_of(t));
  std::string cmd = "node " + oracle + "/read.mjs " + file;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out.substr(0, 2000);
  JsonValue got = JsonValue::parse(out);
  for (const char* reader : {"hyparquet", "arrow"}) {
    const JsonValue& r = got[reader];
    EXPECT_EQ(r["columns"].get<std::vector<std::string>>(), t.columns) << reader;
    ASSERT_EQ(r["rows"].size(), t.row_count()) << reader;
    for (size_t i = 0; i < t.row_count(); ++i) {
      const JsonValue& row = r["rows"][i];
      RowRef src = t.row(i);
      if (i == 1) {
        EXPECT_EQ(row[0], "NaN") << reader;
      } else if (src[0].is_null()) {
        EXPECT_TRUE(row[0].is_null()) << reader << i;
      } else {
        EXPECT_EQ(row[0].get<double>(), src[0].as_float()) << reader << i;
      }
      EXPECT_EQ(row[1].is_null() ? Cell() : Cell::string(row[1].get<std::string>()), src[1]) << reader << i;
      EXPECT_EQ(row[2], src[2].as_bool()) << reader << i;
      EXPECT_EQ(row[3], src[3].str()) << reader << i;
      EXPECT_EQ(row[4], src[4].str()) << reader << i;
      EXPECT_TRUE(row[5].is_null()) << reader << i;
    }
  }
  EXPECT_EQ(got["arrow"]["types"], JsonValue::parse(R"(["Float64","Utf8","Bool","Utf8","Utf8","Utf8"])"));
}

namespace {

using PqColumn = formats::parquet::Column;
using formats::parquet::ColumnKind;

// A Parquet file of one text column, written from `col`.
std::string text_column_file(const PqColumn& col, const std::string& name = "t") {
  formats::StringSink s;
  formats::parquet::ParquetWriter w(s, {{name, ColumnKind::String}});
  EXPECT_TRUE(w.begin_row_group(col.size()).ok());
  EXPECT_TRUE(w.write_column(col).ok());
  EXPECT_TRUE(w.end_row_group().ok());
  EXPECT_TRUE(w.finish().ok());
  return s.take();
}

}  // namespace

// A dictionary text repeated on every row costs its bytes once: the rows share
// one cell (a few hundred bytes of file once asked for gigabytes).
TEST(Parquet, DictionaryTextIsOneSharedCell) {
  const std::string text(100000, 'x');
  const size_t rows = 5000;
  PqColumn col;
  col.kind = ColumnKind::String;
  col.share_texts();
  size_t k = col.add_text(text);
  for (size_t i = 0; i < rows; ++i) {
    if (i == 3) col.push_null();
    else col.push_ref(k);
  }
  std::string file = text_column_file(col);
  ASSERT_LT(file.size(), text.size() + 4096);  // the text is in the file once

  const int64_t before = budget::counted_bytes();
  auto t = tvl::parquet_to_table(file);
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_LT(budget::counted_bytes() - before, static_cast<int64_t>(16 * text.size()));  // not rows x text
  ASSERT_EQ(t->row_count(), rows);
  EXPECT_TRUE(t->column(0).coded());
  EXPECT_TRUE(t->at(3, 0).is_null());
  EXPECT_EQ(t->at(0, 0).str(), text);
  EXPECT_EQ(t->at(rows - 1, 0), t->at(0, 0));
  EXPECT_EQ(t->at(rows - 1, 0).str().data(), t->at(0, 0).str().data());
}

// Texts kept from plain pages count against the budget as they are decoded,
// and a budget without room for them refuses the file.
TEST(Parquet, DecodedTextStaysWithinTheBudget) {
  PqColumn col;
  col.kind = ColumnKind::String;
  for (int i = 0; i < 1000; ++i) col.push_string(std::to_string(i) + std::string(1000, 'p'));
  std::string file = text_column_file(col);
  const int64_t before = budget::counted_bytes();
  int64_t cost = 0;
  {
    auto t = tvl::parquet_to_table(file);
    ASSERT_TRUE(t.ok()) << t.error().message();
    EXPECT_EQ(t->at(999, 0).str(), "999" + std::string(1000, 'p'));
    cost = budget::counted_bytes() - before;
  }
  EXPECT_GE(cost, 1000 * 1000);  // every kept byte was counted
  budget::ScopedLimit small(static_cast<uint64_t>(std::max<int64_t>(before, 0) + cost / 2));
  auto refused = tvl::parquet_to_table(file);
  ASSERT_FALSE(refused.ok());
  const std::string msg = refused.error().message();
  // The texts or the page buffer meet the limit first.
  EXPECT_TRUE(msg == "Project too large: 1000 rows x 1 columns exceed the available memory" ||
              msg == "Error reading Parquet batch")
      << msg;
}

// A name a foreign writer stored with invalid bytes comes back as valid
// UTF-8. Cells that do not fit the memory budget fail as a project too large.
TEST(Parquet, ColumnNamesAndTooLarge) {
  PqColumn col;
  col.kind = ColumnKind::String;
  for (int i = 0; i < 200000; ++i) col.push_string(i % 2 ? "v" : "w");
  std::string file = text_column_file(col, "a\xFF" "b");
  const int64_t before = budget::counted_bytes();
  auto t = tvl::parquet_to_table(file);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->columns, std::vector<std::string>{"a\xEF\xBF\xBD" "b"});
  // The rows' codes are what the table costs; its pages take little room.
  const uint64_t cost = static_cast<uint64_t>(budget::counted_bytes() - before);
  EXPECT_GE(cost, 200000u * 4);
  budget::ScopedLimit limit(budget::counted_bytes() + cost / 2);
  auto refused = tvl::parquet_to_table(file);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "Project too large: 200000 rows x 1 columns exceed the available memory");
}

namespace {

using formats::parquet::Column;
using formats::parquet::ColumnKind;
using formats::parquet::Field;

// Columns of every kind: dictionary and plain texts, floats with nulls, booleans.
std::vector<PqColumn> mixed_columns(size_t rows) {
  std::vector<PqColumn> cols(4);
  cols[0].kind = ColumnKind::String;
  cols[1].kind = ColumnKind::String;
  cols[2].kind = ColumnKind::Double;
  cols[3].kind = ColumnKind::Boolean;
  for (size_t i = 0; i < rows; ++i) {
    cols[0].push_string(i % 3 ? "north" : "south");
    if (i % 7 == 0) cols[1].push_null(); else cols[1].push_string("id-" + std::to_string(i));
    if (i % 5 == 0) cols[2].push_null(); else cols[2].push_double(static_cast<double>(i) / 4);
    cols[3].push_bool(i % 2 == 0);
  }
  return cols;
}

}  // namespace

// Columns encoded together on several threads give the file written one
// column at a time, byte for byte, over several row groups.
TEST(ParquetWriter, ColumnsAtOnceWriteTheSameBytes) {
  const std::vector<PqColumn> groups[] = {mixed_columns(3000), mixed_columns(0), mixed_columns(17)};
  std::vector<Field> fields = {{"a", ColumnKind::String}, {"b", ColumnKind::String},
                               {"c", ColumnKind::Double}, {"d", ColumnKind::Boolean}};
  formats::StringSink one, all;
  formats::parquet::ParquetWriter w1(one, fields), w2(all, fields);
  for (const auto& cols : groups) {
    ASSERT_TRUE(w1.begin_row_group(cols[0].size()).ok());
    for (const PqColumn& c : cols) ASSERT_TRUE(w1.write_column(c).ok());
    ASSERT_TRUE(w1.end_row_group().ok());
    // The first column alone, the rest at once.
    ASSERT_TRUE(w2.begin_row_group(cols[0].size()).ok());
    ASSERT_TRUE(w2.write_column(cols[0]).ok());
    ASSERT_TRUE(w2.write_columns(std::vector<PqColumn>(cols.begin() + 1, cols.end())).ok());
    ASSERT_TRUE(w2.end_row_group().ok());
  }
  ASSERT_TRUE(w1.finish().ok());
  ASSERT_TRUE(w2.finish().ok());
  EXPECT_EQ(one.take(), all.take());
}

TEST(ParquetWriter, ColumnsAtOnceAreCheckedAgainstTheFields) {
  struct Case {
    std::vector<Field> fields;
    const char* message;
  };
  const Case cases[] = {
      {{{"a", ColumnKind::String}, {"b", ColumnKind::String}, {"c", ColumnKind::Boolean}, {"d", ColumnKind::Boolean}},
       "column does not match its field"},
      {{{"a", ColumnKind::String}, {"b", ColumnKind::String}, {"c", ColumnKind::Double}}, "more columns than fields"},
  };
  for (const Case& c : cases) {
    formats::StringSink s;
    formats::parquet::ParquetWriter w(s, c.fields);
    ASSERT_TRUE(w.begin_row_group(5).ok());
    auto st = w.write_columns(mixed_columns(5));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), c.message);
    EXPECT_EQ(s.take(), "PAR1");  // nothing of the group was written
  }
}

namespace {

// The cell a column's row i reads back as.
Cell cell_of(const PqColumn& c, size_t i) {
  if (!c.is_valid(i)) return Cell();
  switch (c.kind) {
    case ColumnKind::Boolean: return Cell::boolean(c.bools[i] != 0);
    case ColumnKind::Double: return Cell::real(c.doubles[i]);
    case ColumnKind::String: return Cell::string(c.str(i));
    case ColumnKind::Other: break;
  }
  return Cell();
}

// Keeps what a row group reader hands over, as cells.
class CellsOf final : public formats::parquet::RowReceiver {
 public:
  explicit CellsOf(ColumnKind kind) : kind_(kind) {}
  void dictionary(const std::vector<std::string_view>& texts) override { dict_.assign(texts.begin(), texts.end()); }
  void rows(const formats::parquet::RowRun& run) override {
    EXPECT_EQ(run.first, cells.size());
    size_t k = 0;
    for (size_t i = 0; i < run.count; ++i) {
      if (!run.has_value(i)) {
        cells.emplace_back();
        continue;
      }
      if (kind_ == ColumnKind::Boolean) cells.push_back(Cell::boolean(run.bools[k] != 0));
      else if (kind_ == ColumnKind::Double) cells.push_back(Cell::real(run.doubles[k]));
      else cells.push_back(Cell::string(run.dict_refs ? dict_[run.dict_refs[k]] : std::string(run.texts[k])));
      ++k;
    }
  }
  std::vector<Cell> cells;

 private:
  ColumnKind kind_;
  std::vector<std::string> dict_;
};

std::string mixed_file(const std::vector<std::vector<PqColumn>>& groups) {
  formats::StringSink s;
  formats::parquet::ParquetWriter w(s, {{"a", ColumnKind::String}, {"b", ColumnKind::String},
                                        {"c", ColumnKind::Double}, {"d", ColumnKind::Boolean}});
  for (const auto& cols : groups) {
    EXPECT_TRUE(w.begin_row_group(cols[0].size()).ok());
    for (const PqColumn& c : cols) EXPECT_TRUE(w.write_column(c).ok());
    EXPECT_TRUE(w.end_row_group().ok());
  }
  EXPECT_TRUE(w.finish().ok());
  return s.take();
}

}  // namespace

// A row group read in slices of any size, across page boundaries and with
// empty slices, hands over exactly the rows of the whole group.
TEST(Parquet, RowGroupReadInSlicesGivesEveryRowOnce) {
  const std::vector<PqColumn> cols = mixed_columns(100000);  // texts of column b fill two pages
  const std::string file = mixed_file({cols});
  auto pf = formats::parquet::ParquetFile::open(file);
  ASSERT_TRUE(pf.ok());
  formats::parquet::ByteAllowance allowance(uint64_t{1} << 30);
  auto reader = pf->row_group(0, allowance);
  ASSERT_TRUE(reader.ok()) << reader.error().message();
  std::vector<CellsOf> got;
  std::vector<formats::parquet::RowReceiver*> receivers;
  got.reserve(cols.size());
  for (const PqColumn& c : cols) receivers.push_back(&got.emplace_back(c.kind));
  for (size_t n : {size_t{1}, size_t{0}, size_t{7}, size_t{32768}, size_t{40000}, size_t{1} << 20}) {
    auto st = reader->read(n, receivers);
    ASSERT_TRUE(st.ok()) << st.error().message();
  }
  EXPECT_EQ(reader->rows_left(), 0u);
  for (size_t c = 0; c < cols.size(); ++c) {
    ASSERT_EQ(got[c].cells.size(), cols[c].size()) << c;
    for (size_t i = 0; i < cols[c].size(); ++i) ASSERT_EQ(got[c].cells[i], cell_of(cols[c], i)) << c << " row " << i;
  }
}

// Row groups of several sizes (one row, none) become the table's rows in order.
TEST(Parquet, RowGroupsOfEverySizeMakeOneTable) {
  const std::vector<std::vector<PqColumn>> groups = {mixed_columns(40000), mixed_columns(1), mixed_columns(0),
                                                   mixed_columns(17)};
  auto t = tvl::parquet_to_table(mixed_file(groups));
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_EQ(t->columns, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_EQ(t->row_count(), 40018u);
  ASSERT_LE(t->data.size(), 4u);
  for (const auto& col : t->data) ASSERT_LE(col.stored(), t->row_count());
  size_t r = 0;
  for (const auto& cols : groups) {
    for (size_t i = 0; i < cols[0].size(); ++i, ++r) {
      for (size_t c = 0; c < 4; ++c) ASSERT_EQ(t->at(r, c), cell_of(cols[c], i)) << "row " << r << " col " << c;
    }
  }
}
