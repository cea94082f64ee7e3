// Records read in stretches on several threads give the table a row-by-row
// read gives, wherever the stretches end: inside quoted fields, between CR
// and LF, on escaped quotes, in files of other encodings.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// The table as a plain row-by-row read builds it, one column at a time.
std::vector<std::string> reference(const std::string& text, char delimiter) {
  auto rec = table::read_delimited(text, delimiter);
  EXPECT_TRUE(rec.ok());
  Table t;
  if (!rec.ok() || !rec->has_header) return dump_table(t);
  std::vector<std::string> names = rec->header;
  while (names.size() < rec->widest) names.push_back("Column" + std::to_string(names.size() + 1));
  t = Table(table::deduplicate_names(names), rec->rows);
  for (size_t j = 0; j < rec->columns.size(); ++j) t.put_column(j, rec->columns[j]);
  for (size_t j = 0; j < t.columns.size(); ++j) t.convert_column_at(j);
  return dump_table(t);
}

std::vector<std::string> chunked(const std::string& text, char delimiter, size_t chunk) {
  auto t = table::delimited_table(text, delimiter, chunk);
  EXPECT_TRUE(t.ok());
  return t.ok() ? dump_table(*t) : std::vector<std::string>{};
}

// Loads a file as load_csv does, with stretches of `chunk` bytes.
std::vector<std::string> chunked_file(const std::string& path, size_t chunk) {
  auto file = encoding::TextFile::open(path);
  EXPECT_TRUE(file.ok());
  if (!file.ok()) return {};
  std::optional<Result<Table>> t = table::delimited_file_table(*file, ',', chunk);
  if (!t) {
    auto text = file->decode_all();
    EXPECT_TRUE(text.ok());
    t = table::delimited_table(*text, ',', chunk);
  }
  EXPECT_TRUE(t->ok());
  return t->ok() ? dump_table(**t) : std::vector<std::string>{};
}

// The records of `text` read in stretches of `chunk` bytes, straight from memory.
table::ChunkedRead read_chunks(const std::string& text, size_t chunk) {
  const std::string_view all(text);
  table::RangeReader in_memory = [all](uint64_t from, uint64_t to, std::string&, bool) {
    return std::optional<std::string_view>(all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
  };
  return table::read_delimited_chunks(in_memory, 0, all.size(), ',', chunk);
}

// Records a row-by-row read finds: the header and the rows.
size_t record_count(const std::string& text) {
  auto rec = table::read_delimited(text, ',');
  return rec.ok() ? rec->has_header + rec->rows : 0;
}

struct Text {
  const char* what;
  std::string text;
};

std::vector<Text> odd_texts() {
  std::string many_quoted = "id,note,n\n";
  for (int i = 0; i < 60; ++i)
    many_quoted += std::to_string(i) + ",\"line " + std::to_string(i) + "\nnext, \"\"q\"\"\r\n\"," +
                   std::to_string(i * 1.5) + "\n";
  std::string late_text = "a,b\n";
  for (int i = 0; i < 80; ++i) late_text += std::to_string(i) + ", " + std::to_string(-i) + "e2 \n";
  late_text += "x,\n";
  std::string early_text = "a,b\nx,1\n";
  for (int i = 0; i < 80; ++i) early_text += std::to_string(i) + ",\"" + std::to_string(i) + "\"\n";
  return {
      {"empty", ""},
      {"blank lines only", "\n\r\n\n\r"},
      {"blank lines before the header", "\n\n\r\na,b\n1,2\n"},
      {"no final line break", "a,b\n1,2\n3,\"x\ny\""},
      {"CRLF", "a,b\r\n1,2\r\n\r\n3,4\r\n"},
      {"CR only", "a,b\r1,2\r3,4\r"},
      {"quoted breaks and escaped quotes", many_quoted},
      {"quotes inside unquoted fields", "a,b\n5\" screen,1\nx\"y\"z,2\n\"q\"tail,3\n\"\",4\n"},
      {"several rebuilt fields in one record", "a,b,c\n\"x\"\"1\",\"y\"\"2\" tail,\"z\"\"3\"\n\"1\"\"\",2,\"3\"4\n"},
      {"a stray quote misleads every later split", "id,note,n\n7,5\" screen,1\n" + many_quoted.substr(10)},
      {"unterminated quote", "a,b\n1,2\n3,\"open\n4,5\n6,7\n"},
      {"ragged rows", "a\n1,2,3\n4\n\n5,6\n,,,,\n"},
      {"numbers then text late", late_text},
      {"text then numbers", early_text},
      {"one row", "a,a,a_1\n1,x,\n"},
      {"unicode", "name,v\nChloé,1\n日本語,2\n\"déjà\nvu\",3\n"},
  };
}

}  // namespace

TEST(ChunkedRead, SameTableWhereverStretchesEnd) {
  for (const Text& c : odd_texts()) {
    const auto expected = reference(c.text, ',');
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, size_t{13}, size_t{64},
                         table::kChunkBytes})
      EXPECT_EQ(chunked(c.text, ',', chunk), expected) << c.what << ", stretches of " << chunk;
  }
}

// Files are read range by range when their bytes are the text, and decoded
// whole otherwise (a byte-order mark of UTF-16, bytes that are not UTF-8 even
// far from the start).
TEST(ChunkedRead, FilesInEveryEncoding) {
  const std::string dir = temp_dir("chunked_files");
  std::string long_ascii = "a,b\n";
  for (int i = 0; i < 50; ++i) long_ascii += std::to_string(i) + ",\"x\ny\"\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;  // as decoded
  } cases[] = {
      {"utf-8", "a,b\n1,\"\xC3\xA9\n\"\n2,3\n", "a,b\n1,\"\xC3\xA9\n\"\n2,3\n"},
      {"utf-8 byte-order mark", "\xEF\xBB\xBF" "a,b\n1,2\n3,4", "a,b\n1,2\n3,4"},
      {"byte-order mark only", "\xEF\xBB\xBF", ""},
      {"utf-8 byte-order mark, then bad bytes", "\xEF\xBB\xBF" "a\n\xFF\n", "a\n\xEF\xBF\xBD\n"},
      {"utf-16", std::string("\xFF\xFE" "a\0,\0b\0\n\0" "1\0,\0" "2\0", 16), "a,b\n1,2"},
      {"windows-1251 late in the file", long_ascii + "\xC0,\xE0\n",
       long_ascii + "\xD0\x90,\xD0\xB0\n"},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/t.csv";
    write_file(path, c.bytes);
    const auto expected = reference(c.text, ',');
    for (size_t chunk : {size_t{1}, size_t{4}, size_t{7}, table::kChunkBytes})
      EXPECT_EQ(chunked_file(path, chunk), expected) << c.what << ", stretches of " << chunk;
  }
}

// A record too wide for the budget fails as the row-by-row read fails, also
// when it spans many stretches.
TEST(ChunkedRead, TooWideRecordAcrossStretches) {
  const uint64_t limit = table::max_text_columns();
  const std::string text = "a,b\n1,2\n" + std::string(limit, ',') + "\n3,4\n";
  auto t = table::delimited_table(text, ',', 4096);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message(), "File is too large to load (more than " + std::to_string(limit) + " columns)");
}

// Quotes inside unquoted fields (inch marks) shift the quote count, yet every
// stretch starts where a row-by-row read starts a record: no stretch is read
// as rows that are not the file's, and none is read twice.
TEST(ChunkedRead, StrayQuotesDoNotMisleadSplits) {
  std::string note;
  for (int i = 0; i < 40; ++i) note += "line " + std::to_string(i) + ", with \"\"quotes\"\"\n";
  std::string inch_marks = "id,item,qty,note\r\n";
  for (int i = 0; i < 40; ++i)
    inch_marks += std::to_string(i) + "," + std::to_string(i % 12) + "\" pipe," + std::to_string(i * 3) + "," +
                  (i % 3 ? "" : "\"call first\nthen \"\"ring\"\"\n\"") + "\r\n";
  const Text texts[] = {
      {"a stray quote before a long quoted field", "id,item,note\n1,12\" pipe,\"" + note + "\"\n2,x,3\n"},
      {"inch marks and notes of several lines", inch_marks},
      {"quotes after a closing quote", "a,b\n\"x\"\"y\"z\"\n\",1\n\"q\"\"\",\"\n\"\n"},
  };
  for (const Text& c : texts) {
    const auto expected = reference(c.text, ',');
    const size_t records = record_count(c.text);
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{7}, size_t{16}, size_t{50}, size_t{256}}) {
      EXPECT_EQ(chunked(c.text, ',', chunk), expected) << c.what << ", stretches of " << chunk;
      EXPECT_EQ(read_chunks(c.text, chunk).rows_parsed, records) << c.what << ", stretches of " << chunk;
    }
  }
}

// Short texts of every kind of byte the grammar knows, cut everywhere.
TEST(ChunkedRead, RandomTextsCutEverywhere) {
  std::mt19937 rng(29);
  const char alphabet[] = {'a', '1', ',', ',', '"', '"', '\n', '\r', ' '};
  for (int n = 0; n < 120; ++n) {
    std::string text(1 + rng() % 40, ' ');
    for (char& ch : text) ch = alphabet[rng() % sizeof alphabet];
    const auto expected = reference(text, ',');
    for (size_t chunk : {1, 2, 3, 5, 8}) {
      ASSERT_EQ(chunked(text, ',', chunk), expected) << "text " << ::testing::PrintToString(text) << ", stretches of "
                                                     << chunk;
      // Only a first stretch of empty lines makes the header's stretch be read again.
      if (text[0] != '\n' && text[0] != '\r') {
        EXPECT_EQ(read_chunks(text, chunk).rows_parsed, record_count(text));
      }
    }
  }
}

// Columns whose values turn from distinct to repeated (and back), or from
// numbers to text, after the rows that judge them read as a row-by-row read
// gives them; repeated values are held once, distinct ones plain, and a
// table of few rows keeps its columns plain.
TEST(ChunkedRead, ColumnsChangingPastTheirFirstRows) {
  std::string text = "id,few,late,num,sparse\n";
  const int rows = 90000;
  for (int i = 0; i < rows; ++i) {
    const std::string late = i < 70000 ? "d" + std::to_string(i) : "r" + std::to_string(i % 3);
    const std::string num = i == rows - 10 ? "n/a" : std::to_string(i % 1000) + ".5";
    text += std::to_string(i) + ",k" + std::to_string(i % 40) + "," + late + "," + num + "," +
            (i % 97 ? "" : "\"s,\"\"" + std::to_string(i) + "\"") + "\n";
  }
  const auto expected = reference(text, ',');
  for (size_t chunk : {size_t{4096}, size_t{100000}, table::kChunkBytes})
    EXPECT_EQ(chunked(text, ',', chunk), expected) << "stretches of " << chunk;
  auto t = table::delimited_table(text, ',', 4096);
  ASSERT_TRUE(t.ok());
  EXPECT_FALSE(t->column(0).coded());
  EXPECT_TRUE(t->column(1).coded());
  EXPECT_FALSE(t->column(2).coded());
  auto few = table::delimited_table("a,b\nx,1\nx,1\n", ',', 4);
  ASSERT_TRUE(few.ok());
  EXPECT_FALSE(few->column(0).coded());
}

// Empty lines give no rows and reserve no room for rows.
TEST(ChunkedRead, EmptyLinesReserveNothing) {
  const std::string text = "a,b\n" + std::string(200000, '\n') + "\r\n\r\n1,2\n";
  auto rec = table::read_delimited(text, ',');
  ASSERT_TRUE(rec.ok());
  EXPECT_EQ(rec->rows, 1u);
  const size_t chunk = 4096;
  table::ChunkedRead read = read_chunks(text, chunk);
  EXPECT_EQ(read.records.rows, 1u);
  EXPECT_LE(read.rows_reserved, 2 * (text.size() / chunk + 1));
}

// Rows live only while their stretch is read, then turn into columns: a
// table whose rows would pass the budget at once loads when its columns fit.
TEST(ChunkedRead, StretchesAreNeverAllHeldAsRows) {
  const size_t rows = 200000;
  std::string text = "a,b,c,d\n";
  for (size_t i = 0; i < rows; ++i) text += "1,x,3,y\n";
  budget::ScopedLimit limit(budget::table_bytes(rows, 4) / 2);
  auto t = table::delimited_table(text, ',', 64 << 10);
  ASSERT_TRUE(t.ok()) << t.error().message();
  ASSERT_EQ(t->row_count(), rows);
  EXPECT_EQ(t->at(0, 0), Cell::real(1));
  EXPECT_EQ(t->at(rows - 1, 3), Cell::string("y"));
}
