// Real xls and xlsb workbooks of the shared test data: each loads to its
// expected table, sheet list and used range, or fails with its message; and a
// workbook saved as xlsx, xls and xlsb loads to the same table in each form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/json_value.h"
#include "loader/load.h"
#include "workbook/workbook.h"

using namespace tavlin;
namespace fs = std::filesystem;

namespace {

const fs::path kShared(TAVLIN_SHARED_TESTDATA);

JsonValue read_json(const fs::path& p) {
  std::ifstream in(p);
  return JsonValue::parse(in);
}

// The table in the form of the expected files; numbers compare by value
// whatever their JSON kind.
JsonValue table_json(const Table& t) {
  JsonValue rows = JsonValue::array();
  for (RowRef r : t.rows()) {
    JsonValue row = JsonValue::array();
    for (size_t j = 0; j < t.columns.size(); ++j) row.push_back(r[j].to_json());
    rows.push_back(std::move(row));
  }
  return {{"columns", t.columns}, {"row_count", t.row_count()}, {"rows", std::move(rows)}};
}

std::string a1(uint32_t row, uint32_t col) {
  std::string letters;
  for (uint64_t c = uint64_t{col} + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

Result<std::unique_ptr<workbook::WorkbookReader>> open_reader(const fs::path& p) {
  return p.extension() == ".xlsb" ? workbook::open_xlsb(p.string()) : workbook::open_xls(p.string());
}

}  // namespace

TEST(WorkbookFiles, XlsAndXlsbLoadAsExpected) {
  if (!fs::exists(kShared)) GTEST_SKIP() << "no shared test data";
  int checked = 0;
  for (const auto& folder : fs::directory_iterator(kShared)) {
    if (!fs::is_directory(folder.path() / "expected")) continue;
    for (const auto& f : fs::directory_iterator(folder.path() / "expected")) {
      JsonValue want = read_json(f.path());
      if (!want.contains("file")) continue;
      fs::path input = folder.path() / want["file"].get<std::string>();
      if (input.extension() != ".xls" && input.extension() != ".xlsb") continue;
      SCOPED_TRACE(input.string());
      ++checked;
      auto got = table::load_table_sheet(input.string(), std::nullopt);
      if (want["outcome"] == "fails") {
        std::string msg = want["message"].get<std::string>();
        msg.replace(msg.find("<path>"), 6, input.string());
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().message(), msg);
        continue;
      }
      ASSERT_TRUE(got.ok()) << got.error().message();
      EXPECT_EQ(table_json(*got), (JsonValue{{"columns", want["columns"]},
                                             {"row_count", want["row_count"]},
                                             {"rows", want["rows"]}}));
      auto reader = open_reader(input);
      ASSERT_TRUE(reader.ok());
      std::vector<std::string> names;
      for (const auto& s : want["sheets"]) names.push_back(s["name"].get<std::string>());
      if (input.filename() == "testEXCEL_4.xls") names = {"testEXCEL_4"};  // a lone Excel 4 sheet takes the file's name
      EXPECT_EQ((*reader)->sheet_names(), names);
      auto grid = (*reader)->read_sheet(0);
      ASSERT_TRUE(grid.ok());
      EXPECT_EQ(a1(grid->first_row, grid->first_col), want["used_range_origin"].get<std::string>());
    }
  }
  EXPECT_GE(checked, 17);  // every xls and xlsb file of the shared data was found
}

TEST(WorkbookFiles, ChartSheetsAndMissingSheetsGiveClearReplies) {
  if (!fs::exists(kShared)) GTEST_SKIP() << "no shared test data";
  const std::string path = (kShared / "calamine/any_sheets.xlsb").string();
  struct Case {
    const char* sheet;
    const char* message;  // "" when the sheet loads
    size_t rows;
  } cases[] = {
      {"Hidden", "", 0},
      {"VeryHidden", "", 0},
      {"Chart", "Sheet not found: Chart", 0},
      {"Nope", "Sheet not found: Nope", 0},
      {"Visible", "", 4},
  };
  for (const auto& c : cases) {
    auto t = table::load_table_sheet(path, std::string(c.sheet));
    if (*c.message) {
      ASSERT_FALSE(t.ok()) << c.sheet;
      EXPECT_EQ(t.error().message(), c.message);
    } else {
      ASSERT_TRUE(t.ok()) << c.sheet << ": " << t.error().message();
      EXPECT_EQ(t->row_count(), c.rows) << c.sheet;
    }
  }
}

// Every sheet of a workbook saved in several formats loads to the same table.
TEST(WorkbookFiles, SameWorkbookInEachFormatLoadsTheSame) {
  if (!fs::exists(kShared)) GTEST_SKIP() << "no shared test data";
  struct Set {
    const char* stem;
    std::vector<const char*> sheets;
  } sets[] = {
      {"python-calamine/base", {"Sheet1", "Sheet2", "Merged Cells"}},
      {"calamine/date", {"Sheet1"}},
  };
  for (const auto& set : sets) {
    for (const char* sheet : set.sheets) {
      const std::string base = (kShared / set.stem).string();
      auto xlsx = table::load_table_sheet(base + ".xlsx", std::string(sheet));
      if (!xlsx.ok() && xlsx.error().chain().front().find("cannot be read yet") != std::string::npos) {
        GTEST_SKIP() << "no xlsx reader yet";
      }
      ASSERT_TRUE(xlsx.ok()) << base << " " << sheet << ": " << xlsx.error().message();
      for (const char* ext : {".xls", ".xlsb"}) {
        auto other = table::load_table_sheet(base + ext, std::string(sheet));
        ASSERT_TRUE(other.ok()) << base << ext << " " << sheet << ": " << other.error().message();
        EXPECT_EQ(other->columns, xlsx->columns) << base << ext << " " << sheet;
        EXPECT_EQ(table_json(*other), table_json(*xlsx)) << base << ext << " " << sheet;
      }
    }
  }
  // base.xls lacks Sheet3; the xlsb has it as the xlsx does.
  auto xlsx = table::load_table_sheet((kShared / "python-calamine/base.xlsx").string(), std::string("Sheet3"));
  auto xlsb = table::load_table_sheet((kShared / "python-calamine/base.xlsb").string(), std::string("Sheet3"));
  ASSERT_TRUE(xlsx.ok() && xlsb.ok());
  EXPECT_EQ(xlsb->columns, xlsx->columns);
  EXPECT_EQ(table_json(*xlsb), table_json(*xlsx));
}
