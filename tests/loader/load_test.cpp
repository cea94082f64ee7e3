/*
 * Loads small texts and broken workbooks through load_table_sheet and compares the dumped table or
 * the exact error message. Other tests call the loader's parts directly: unique column names, cell
 * text, record width and the memory estimate made from samples. Most tests run a list of cases in
 * one loop, with a label or name to tell which case failed. Where memory matters, a ScopedLimit
 * lowers the budget, and the limits are worked out from the budget functions so that they follow
 * the loader's own arithmetic.
 */
#include <gtest/gtest.h>

#include "base/budget.h"
#include "encoding/text_file.h"
#include "loader/delimited.h"
#include "loader/load.h"
#include "loader/table_dump.h"
#include "support/zip_builder.h"

using namespace tavlin;
using tavlin::testing::dump_table;
using tavlin::testing::temp_dir;
using tavlin::testing::write_file;

namespace {

// Goes through a real file so that the extension in name picks the delimiter, as it does for a
// user's file. The sheet name is passed to show that text files load regardless of it. A failed
// load is recorded without stopping and gives an empty table, so the caller's remaining cases
// still run.
Table load_text(const std::string& content, const std::string& name = "t.csv") {
  std::string dir = temp_dir("load_text");
  write_file(dir + "/" + name, content);
  auto t = table::load_table_sheet(dir + "/" + name, std::string("ignored sheet"));
  EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().message());
  return t.ok() ? std::move(t).value() : Table{};
}

}  // namespace

TEST(Loader, DelimitedText) {
  using V = std::vector<std::string>;
  // The first string of table holds the column names, each further one a row. A field missing from
  // a short record is null, while a field present but empty is "". A column becomes numeric when
  // its non-blank values all read as numbers: " 1 ", " 2 " and "" give 1.0, 2.0 and "", but 1 and
  // x both stay text.
  struct Case {
    const char* what;
    std::string content;
    V table;
  } cases[] = {
      {"blank and repeated names", "a,,a\n1,2,3\n", {R"(["a","","a_1"])", "[1.0,2.0,3.0]"}},
      {"records wider than the names",
       "a,b\n1,2\n1,2,3,4\n",
       {R"(["a","b","Column3","Column4"])", "[1.0,2.0,null,null]", "[1.0,2.0,3.0,4.0]"}},
      {"quoted empty field and short record",
       "a,b,c\n\"\",x\n",
       {R"(["a","b","c"])", R"(["","x",null])"}},
      {"numeric texts with spaces and a blank", "n\n 1 \n 2 \n\"\"\n", {R"(["n"])", "[1.0]", "[2.0]", R"([""])"}},
      {"one text keeps a column text", "n\n1\nx\n", {R"(["n"])", R"(["1"])", R"(["x"])"}},
      {"non-finite numbers become null", "n\nnan\n1e400\n5\n", {R"(["n"])", "[null]", "[null]", "[5.0]"}},
      {"line ends: LF, CR, CR LF; empty lines skipped",
       "a\r\n\r\nx\ry\n\nz\r",
       {R"(["a"])", R"(["x"])", R"(["y"])", R"(["z"])"}},
      {"quotes: delimiters, line breaks, doubled quotes",
       "a,b\n\"1,2\",\"x\r\ny \"\"q\"\"\"\n",
       {R"(["a","b"])", R"(["1,2","x\r\ny \"q\""])"}},
      {"quote inside a field is literal; text after a closing quote is kept",
       "a,b\nx\"y\"z,\"p\"q r\n",
       {R"(["a","b"])", R"(["x\"y\"z","pq r"])"}},
      {"unterminated quote runs to the end", "a\n\"x\ny", {R"(["a"])", R"(["x\ny"])"}},
      {"delimiter at the end of the text opens an empty field", "a,b\nx,", {R"(["a","b"])", R"(["x",""])"}},
      {"fields are not trimmed", "a\n x \n", {R"(["a"])", R"([" x "])"}},
      {"header only", "a,b\n", {R"(["a","b"])"}},
      {"generated names stay unique", "a,a,a_1\n", {R"(["a","a_2","a_1"])"}},
      {"generated Column names are deduplicated too", "Column2\nx,y\n", {R"(["Column2","Column2_1"])", R"(["x","y"])"}},
      {"utf-8 byte-order mark", "\xEF\xBB\xBFid\n1\n", {R"(["id"])", "[1.0]"}},
      {"empty file", "", {"[]"}},
      {"only line breaks", "\n\r\n\r", {"[]"}},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_table(load_text(c.content)), c.table) << c.what;
}

TEST(Loader, TabDelimitedByExtension) {
  using V = std::vector<std::string>;
  // The extension is matched without regard to case. Text and TSV files split on tabs alone, so
  // "1,5" stays one text field; the CSV below splits on commas alone, so its tab stays inside the
  // name.
  EXPECT_EQ(dump_table(load_text("a\tb\n1,5\t2\n", "data.Txt")), (V{R"(["a","b"])", R"(["1,5",2.0])"}));
  EXPECT_EQ(dump_table(load_text("a,b\tc\n", "x.TSV")), (V{R"(["a,b","c"])"}));
  EXPECT_EQ(dump_table(load_text("a\tb\n", "DATA.CSV")), (V{R"(["a\tb"])"}));
}

TEST(Loader, Dispatch) {
  std::string dir = temp_dir("dispatch");
  // Every file has the same content, so the name alone decides the result. The message shows the
  // extension in lower case, for Ç too, and a bare dot where there is none: ".csv" counts as a
  // name without an extension.
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"data.json", "Unsupported file type: .json"},
      {"data", "Unsupported file type: ."},
      {".csv", "Unsupported file type: ."},
      {"data.PDF", "Unsupported file type: .pdf"},
      {"data.ÇSV", "Unsupported file type: .çsv"},
      {"data.\xFF", "Unsupported file type: ."},
      {"data.ods", "Unsupported file type: .ods"},
  };
  for (const auto& c : cases) {
    write_file(dir + "/" + c.name, "a\n");
    auto r = table::load_table_sheet(dir + "/" + c.name, std::nullopt);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message(), c.message);
  }
  // The extension is a supported one, so dispatch lets it through and the failure comes from the
  // file system.
  auto missing = table::load_table_sheet(dir + "/missing.csv", std::nullopt);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "No such file or directory");
}

TEST(Loader, WorkbookThatCannotBeOpened) {
  std::string dir = temp_dir("bad_workbooks");
  // A well-formed zip with no workbook in it. Used whole it fails for lack of parts; without its
  // last 5 bytes the closing record is damaged.
  const std::string good_zip = tavlin::testing::build_zip({{"[Content_Types].xml", "<Types/>"}});
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"text.xlsx", "a,b\n1,2\n"},
      {"empty.xlsx", ""},
      {"trunc.xlsx", good_zip.substr(0, good_zip.size() - 5)},
      {"noparts.xlsm", good_zip},
      {"upper.XLSX", "not a workbook"},
      {"text.xlsb", "a,b\n"},
      {"text.xls", "a,b\n"},
  };
  for (const auto& c : cases) {
    std::string path = dir + "/" + c.name;
    write_file(path, c.bytes);
    auto r = table::load_table_sheet(path, std::nullopt);
    ASSERT_FALSE(r.ok()) << c.name;
    // Whatever is wrong with the bytes, the user sees this one message with the path; the
    // particular reason is kept further down the chain.
    EXPECT_EQ(r.error().message(), "Cannot open Excel file: " + path);
    EXPECT_GE(r.error().chain().size(), 2u) << "the reader's error is kept as the cause";
  }
}

// The first use of a name keeps it, and later ones take the next free suffix. Names found anywhere
// in the input count as taken, even further on: in a, a, a_1 the second a skips a_1 and becomes
// a_2. Names that differ only in case are distinct.
TEST(Loader, DeduplicateNames) {
  using V = std::vector<std::string>;
  struct Case {
    V in, out;
  } cases[] = {
      {{"a", "b", "a", "a"}, {"a", "b", "a_1", "a_2"}},
      {{"a", "a", "a_1"}, {"a", "a_2", "a_1"}},
      {{"", ""}, {"", "_1"}},
      {{"a_1", "a", "a"}, {"a_1", "a", "a_2"}},
      {{"a", "a", "a", "a_1", "a_2"}, {"a", "a_3", "a_4", "a_1", "a_2"}},
      {{"A", "a"}, {"A", "a"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(table::deduplicate_names(c.in), c.out);
}

TEST(Loader, ExcelCellText) {
  // A whole number is written without a decimal point.
  EXPECT_EQ(table::excel_cell_str(Cell::real(1.0)), "1");
  EXPECT_EQ(table::excel_cell_str(Cell::real(1.1)), "1.1");
  EXPECT_EQ(table::excel_cell_str(Cell::boolean(true)), "true");
  EXPECT_EQ(table::excel_cell_str(Cell::null()), "");
  EXPECT_EQ(table::excel_cell_str(Cell::string("1/1/2024")), "1/1/2024");
  // Text that looks like a number stays text when it comes from a workbook cell, unlike a field of
  // a delimited file.
  EXPECT_EQ(table::excel_cell_value(Cell::string("123")), Cell::string("123"));
}

// A record with more fields than a table row may have in the memory budget:
// refused with the loader's size failure, a header before any name is kept.
TEST(Loader, RecordsWiderThanTheBudgetAreRefused) {
  const uint64_t limit = table::max_text_columns();
  ASSERT_GT(limit, 100000u);  // wide files of real size still load
  const std::string commas(limit, ',');  // limit + 1 fields
  // Each case has one record that is a single field too wide: a plain header, a header that starts
  // with a quoted field and ends without a line break, and a data record under a narrow header.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"header", commas + "\n1\n"},
      {"header of quoted fields", "\"a\"" + commas},
      {"data record", "a,b\n" + commas + "\n"},
  };
  for (const auto& c : cases) {
    auto t = table::delimited_table(c.text, ',');
    ASSERT_FALSE(t.ok()) << c.what;
    EXPECT_EQ(t.error().message(), "File is too large to load (more than " + std::to_string(limit) + " columns)")
        << c.what;
  }
}

// Columns are typed over every row before any cell changes, and converted in
// slices of rows: a text on the last row keeps the whole column text, and a
// short row anywhere leaves its missing cells null.
TEST(Loader, NumericColumnsOfManyRows) {
  const size_t rows = 40000;
  std::string text = "num,late_text,short\n";
  for (size_t i = 0; i < rows; ++i) {
    std::string late = i + 1 == rows ? "x" : std::to_string(i);
    // Row 20000 ends after its second field, as "20000.5,20000", and the last row reads
    // "39999.5,x,39999".
    text += std::to_string(i) + ".5," + late + (i == 20000 ? "\n" : "," + std::to_string(i) + "\n");
  }
  auto t = table::delimited_table(text, ',');
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t->row_count(), rows);
  ASSERT_LE(t->data.size(), 3u);
  // Probes both ends, the neighbours 16383 and 16384, and the short row.
  for (size_t i : {size_t{0}, size_t{16383}, size_t{16384}, size_t{20000}, rows - 1}) {
    RowRef r = t->row(i);
    EXPECT_EQ(r[0], Cell::real(static_cast<double>(i) + 0.5)) << i;
    // The x on the last row must hold back even row 0, whose own value "0" would read as a number.
    EXPECT_TRUE(r[1].is_string()) << i;
    if (i == 20000)
      EXPECT_TRUE(r[2].is_null());
    else
      EXPECT_EQ(r[2].number_as_double(), static_cast<double>(i)) << i;
  }
}

// A text file whose rows surely pass the memory budget is refused from a few
// samples before it is read; one that may fit is read and checked exactly.
TEST(Loader, TextThatCannotFitIsRefusedFromSamples) {
  const std::string dir = temp_dir("cannot_fit");
  auto file_of = [&](const std::string& name, const std::string& content) {
    write_file(dir + "/" + name, content);
    auto f = encoding::TextFile::open(dir + "/" + name);
    EXPECT_TRUE(f.ok());
    return std::move(f).value();
  };
  const size_t rows = 200000;
  // Both texts have 200,000 records, but quoted has twice as many line breaks, so an estimate that
  // took every break for a row would count double.
  std::string plain = "a,b,c,d\n", quoted = "a,b,c,d\n";
  for (size_t i = 0; i < rows; ++i) {
    plain += "1,2,3,4\n";
    quoted += "\"x\ny\",2,3,\"4\"\n";  // a line break inside quotes in every record
  }
  // The budget for all rows in four columns. The cases set their limits as fractions of it: a
  // quarter matches 4 bytes a cell instead of 16, and need / 32 is an eighth of that, too little
  // in either form.
  const uint64_t need = budget::table_bytes(rows, 4);
  // refused is the answer from samples only. False means the file has to be read, not that it will
  // load: at three quarters of need the exact check still turns it down.
  struct Case {
    const char* what;
    std::string content;
    uint64_t limit;
    bool refused;
  } cases[] = {
      {"fits", plain, need, false},
      {"a little too large: read, then refused exactly", plain, need * 3 / 4, false},
      {"too large at 16 bytes a cell, may fit at 4: read", plain, need / 4, false},
      {"far too large", plain, need / 32, true},
      {"far too large, quoted line breaks", quoted, need / 32, true},
      {"one short line", "a,b\n1,2\n", 1, false},
      {"empty lines give no rows", "a,b\n" + std::string(size_t{2} << 20, '\n') + "1,2\n", need, false},
      {"no line break in the first slice", "a" + std::string(300000, ',') + "\n", 1, false},
  };
  for (const auto& c : cases) {
    encoding::TextFile f = file_of("t.csv", c.content);
    // Set after the file is written and opened, and in force for this case alone.
    budget::ScopedLimit limit(c.limit);
    EXPECT_EQ(table::text_cannot_fit(f, ','), c.refused) << c.what;
  }
  write_file(dir + "/big.csv", plain);
  // Within the size a text may have, the table (4-byte codes) fits although
  // cells of 16 bytes would not.
  budget::ScopedLimit limit(need * 2 / 5);
  // Two fifths of need is above the quarter that 4-byte codes take, so neither the samples nor the
  // exact check may refuse this load.
  auto t = table::load_table_sheet(dir + "/big.csv", std::nullopt);
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_EQ(t->row_count(), rows);
}
