// Rows that stop at their last cell read as rows padded with nulls to the
// table's width: a table made from either gives the same reply and the same
// files for every request. Sparse sheets cost their cells, not their
// rectangle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "base/budget.h"
#include "formats/zip_reader.h"
#include "request_helpers.h"
#include "support/zip_builder.h"
#include "workbook/xlsx_fixture.h"
#include "xlsb/xlsb_writer.h"

namespace tavlin::processor {
namespace {

using testing::ScopedDataHome;
using testing::failure;
using testing::send;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The table of the same cells given as full rows (nulls included) or as short
// rows (up to the last cell that is not null; some rows hold nothing).
Table sparse_table(bool padded) {
  std::vector<Row> rows;
  for (size_t i = 0; i < 60; ++i) {
    std::vector<Cell> cells(5);
    if (i % 9 != 4) cells[0] = Cell::string("k" + std::to_string(i % 3));
    if (i % 4 != 0) cells[1] = Cell::real(static_cast<double>(i % 17) * 1.5);
    if (i % 5 == 1) cells[2] = Cell::string(i % 2 ? "x y" : "Long text that is not inline " + std::to_string(i));
    if (i % 11 == 3) cells[3] = Cell::uint(i);
    if (i % 7 == 2) cells[4] = Cell::string(i % 3 ? "2024-01-0" + std::to_string(1 + i % 9) : "");
    Row row(std::move(cells));
    if (!padded) row.trim_nulls();
    rows.push_back(std::move(row));
  }
  return Table::from_rows({"key", "num", "text", "rare", "last"}, rows);
}

TEST(ShortRows, GiveTheSameRepliesAndFilesAsPaddedRows) {
  ScopedDataHome home;
  const std::string master = home.dir() + "/data.csv";
  auto save = [&](const std::string& name) {
    return JsonValue{{"save_current_file", master}, {"new_file_name", name}, {"preview_view", "filtered"}}.dump();
  };
  const std::vector<std::string> steps = {
      R"({"get_full_preview":true})",
      R"({"apply_filter_set":[{"column":"num","name":"> greater than","value":"4","sort":"DSC"}]})",
      R"({"get_full_preview":true})",
      save("out.csv"),
      save("out.xlsx"),
      R"({"apply_filter_set":[{"column":"last","name":"delete empty cells","value":"","sort":"None"},)"
      R"({"column":"text","name":"replace","value":"x:z","sort":"ASC"}]})",
      R"({"get_full_preview":true})",
      R"({"apply_filter_set":[{"column":"rare","name":"None","value":"","sort":"ASC"}]})",
      R"({"get_full_preview":true})",
      R"({"adding_new_column_one":"flag","filter_terms":{"from_col":"num","filter_name":"< less than",)"
      R"("filter_value":"10","true_value":"low","false_value":""}})",
      R"({"adding_new_column_one":"const","new_column_value":"c"})",
      R"({"apply_filter_set":[]})",
      R"({"get_full_preview":true})",
      save("all.tsv"),
      R"({"convert_col_type":"rare","target_type":"text"})",
      R"({"get_full_preview":true})",
      JsonValue{{"save_tvl", home.dir() + "/p.tvl"}}.dump(),
      R"({"apply_sql_builder":true,"group_by":["key","last"],"result_cols":[)"
      R"({"id":"1","agg":"Sum","column":"num","name":""},{"id":"2","agg":"Count","column":"rare","name":""},)"
      R"({"id":"3","agg":"First","column":"text","name":""}],)"
      R"("conditions":[],"having":[],"order_by":[],"total_column":true,"total_row":true})",
      R"({"get_full_preview":true})",
      save("grouped.csv"),
  };
  std::vector<std::string> outputs[2];
  for (int padded = 0; padded < 2; ++padded) {
    Processor p = testing::loaded(sparse_table(padded == 1));
    for (const std::string& step : steps) {
      std::string reply = p.process(step);
      EXPECT_NE(reply.find(R"("status":"ok")"), std::string::npos) << step << "\n" << reply.substr(0, 300);
      outputs[padded].push_back(reply);
      for (const char* name : {"out.csv", "out.xlsx", "all.tsv", "p.tvl", "grouped.csv"}) {
        const std::string path = home.dir() + "/" + name;
        if (std::filesystem::exists(path)) {
          if (std::string(name) == "p.tvl") {
            // The project's members but its manifest, which holds the time of saving.
            auto zip = formats::ZipArchive::open(path);
            ASSERT_TRUE(zip.ok());
            for (const char* member : {"raw_data.parquet", "settings.json"}) {
              auto bytes = zip->read(member, uint64_t{1} << 30);
              ASSERT_TRUE(bytes.ok()) << member;
              outputs[padded].push_back(*bytes);
            }
          } else if (std::string(name) == "out.xlsx") {
            // Members, not the archive: its entries carry the time of saving,
            // which can pass a two-second step between the two runs.
            auto zip = formats::ZipArchive::open(path);
            ASSERT_TRUE(zip.ok());
            for (const auto& member : zip->members()) {
              auto bytes = zip->read(member.name, uint64_t{1} << 30);
              ASSERT_TRUE(bytes.ok()) << member.name;
              outputs[padded].push_back(member.name + "\n" + *bytes);
            }
          } else {
            outputs[padded].push_back(file_bytes(path));
          }
          std::filesystem::remove(path);
        }
      }
    }
  }
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  for (size_t i = 0; i < outputs[0].size(); ++i)
    EXPECT_TRUE(outputs[0][i] == outputs[1][i]) << "output " << i << "\n" << outputs[0][i].substr(0, 400) << "\n"
                                                << outputs[1][i].substr(0, 400);
}

// The reply of a loaded sheet or project and what its table holds against
// the budget (the processor is kept when asked for).
struct Loaded {
  JsonValue reply;
  uint64_t table_bytes = 0;
  Cell last;  // the last row's cell in the last column
  std::optional<Processor> p;
};

Loaded load(const std::string& path, bool keep = false) {
  Processor p;
  Loaded out;
  const int64_t before = budget::counted_bytes();
  const bool project = path.ends_with(".tvl");
  out.reply = send(p, JsonValue{{project ? "open_tvl" : "master_file", path}}.dump());
  if (!p.df) return out;
  out.table_bytes = static_cast<uint64_t>(budget::counted_bytes() - before);
  const Table& t = *p.df->orig;
  if (t.row_count() != 0 && !t.columns.empty()) out.last = t.at(t.row_count() - 1, t.col_count() - 1);
  if (keep) out.p = std::move(p);
  return out;
}

// Two cells far apart: the used range is a million rows by about a hundred
// columns, the table holds two cells.
TEST(ShortRows, SparseSheetsCostTheirCells) {
  ScopedDataHome home;
  struct Case {
    std::string name, bytes;
    size_t width;
  };
  std::vector<Case> cases;
  {
    tavlin::testing::Book b;
    b.sheets = {{"S", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c></row>)"
                      R"(<row r="1048576"><c r="CV1048576"><v>7</v></c></row>)"}};
    cases.push_back({"corner.xlsx", tavlin::testing::build_zip(tavlin::testing::book_members(b)), 100});
  }
  for (uint32_t col : {95u, 101u}) {
    using namespace xlsb_test;
    Book b;
    b.sheets.push_back({"S", row(0) + inline_text(0, "first") + row(1048575) + rk(col - 1, (7u << 2) | 2)});
    cases.push_back({"corner_" + std::to_string(col) + ".xlsb", package(b), col});
  }
  for (const Case& c : cases) {
    const std::string path = home.dir() + "/" + c.name;
    tavlin::testing::write_file(path, c.bytes);
    ASSERT_LT(c.bytes.size(), 8000u) << c.name;
    Loaded l = load(path);
    ASSERT_EQ(l.reply["status"], "ok") << c.name << ": " << l.reply.dump().substr(0, 300);
    EXPECT_EQ(l.reply["stats"], JsonValue::array({1048575, c.width})) << c.name;
    const JsonValue& columns = l.reply["columns"];
    ASSERT_EQ(columns.size(), c.width) << c.name;
    EXPECT_EQ(columns[0], "first");
    EXPECT_EQ(columns[c.width - 1], "Column" + std::to_string(c.width));
    // The preview: ten rows, the ellipsis, ten rows, all null but the last cell.
    const JsonValue& rows = l.reply["data_preview"]["rows"];
    ASSERT_EQ(rows.size(), 23u) << c.name;
    EXPECT_EQ(rows[0].size(), c.width);
    EXPECT_TRUE(rows[0]["first"].is_null());
    EXPECT_EQ(rows[22][columns[c.width - 1].get<std::string>()], 7.0) << c.name;
    EXPECT_EQ(l.last, Cell::real(7)) << c.name;
    EXPECT_LT(l.table_bytes, uint64_t{64} << 20) << c.name;
  }
}

// A project of a sparse sheet reopens at the cost its table had when loaded
// (rows of nulls cost nothing), with the same table; under a budget too small
// for it, the failure says so and the loaded state stays.
TEST(ShortRows, SparseSheetsRoundTripThroughAProject) {
  ScopedDataHome home;
  std::vector<std::pair<std::string, std::string>> files;
  {
    tavlin::testing::Book b;
    b.sheets = {{"S", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c></row>)"
                      R"(<row r="100000"><c r="ALL100000"><v>7</v></c></row>)"}};
    files.push_back({"far.xlsx", tavlin::testing::build_zip(tavlin::testing::book_members(b))});
  }
  {
    using namespace xlsb_test;
    Book b;
    b.sheets.push_back({"S", row(0) + inline_text(0, "first") + row(99999) + rk(999, (7u << 2) | 2)});
    files.push_back({"far.xlsb", package(b)});
  }
  for (const auto& [name, bytes] : files) {
    const std::string path = home.dir() + "/" + name;
    tavlin::testing::write_file(path, bytes);
    ASSERT_LT(bytes.size(), 8000u) << name;
    Loaded sheet = load(path, true);
    ASSERT_EQ(sheet.reply["stats"], JsonValue::array({99999, 1000})) << name;
    const std::string project = home.dir() + "/" + name + ".tvl";
    ASSERT_EQ(send(*sheet.p, JsonValue{{"save_tvl", project}}.dump())["status"], "ok") << name;
    Loaded opened = load(project, true);
    ASSERT_EQ(opened.reply["status"], "ok") << name << ": " << opened.reply.dump().substr(0, 300);
    EXPECT_EQ(opened.reply["stats"], sheet.reply["stats"]) << name;
    EXPECT_TRUE(*opened.p->df->orig == *sheet.p->df->orig) << name;
    EXPECT_LE(opened.table_bytes, sheet.table_bytes + (uint64_t{1} << 20)) << name;
    // Too little room beside the sheet already held: refused as out of
    // memory (the project alone would fit), state kept.
    // Both when the cells and when the rows' working memory find no room.
    for (uint64_t room : {opened.table_bytes / 2, uint64_t{99999} * 4}) {
      budget::ScopedLimit limit(budget::counted_bytes() + room);
      EXPECT_EQ(send(*sheet.p, JsonValue{{"open_tvl", project}}.dump()), failure("Out of memory")) << name << room;
    }
    EXPECT_EQ(sheet.p->df->orig->row_count(), 99999u);
    EXPECT_EQ(sheet.p->df->orig->at(99998, 999), Cell::real(7));
  }
}

// Cells that really fill a rectangle past the budget are still refused.
TEST(ShortRows, ASheetFullOfCellsPastTheBudgetIsRefused) {
  ScopedDataHome home;
  using namespace xlsb_test;
  std::string cells;
  for (uint32_t r = 0; r < 4000; ++r) {
    cells += row(r);
    for (uint32_t c = 0; c < 20; ++c) cells += rk(c, ((r + c) << 2) | 2);
  }
  Book b;
  b.sheets.push_back({"S", cells});
  const std::string path = home.dir() + "/full.xlsb";
  tavlin::testing::write_file(path, package(b));
  EXPECT_EQ(load(path).reply["status"], "ok");
  budget::ScopedLimit limit(budget::table_bytes(3000, 20));
  Loaded l = load(path);
  EXPECT_EQ(l.reply["status"], "500");
  EXPECT_TRUE(l.reply["message"].is_string());
}

}  // namespace
}  // namespace tavlin::processor
