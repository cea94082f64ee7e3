// Inputs the fuzzers once broke the xls and xlsb readers with
// (tests/data/fuzz/xls, tests/data/fuzz/xlsb), replayed as the fuzz targets
// read them: each must load or fail cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "workbook/xls_reader.h"
#include "workbook/xlsb_reader.h"
#include "xls/fuzz_input.h"
#include "xlsb/fuzz_input.h"

using namespace tavlin;
namespace fs = std::filesystem;

// Runs each saved input through the opener of its folder, picked from a small table pairing folder
// and function. An input that opens has its listed sheets read, where a read error is also
// accepted; one that does not open must give a non-empty error message.
TEST(FuzzRegressions, SavedInputsLoadOrFailCleanly) {
  struct Target {
    const char* folder;
    Result<std::unique_ptr<workbook::WorkbookReader>> (*open)(const std::string& input);
  } targets[] = {
      {"xls", [](const std::string& in) { return workbook::open_xls_bytes(xls_test::fuzz_input_to_file(in)); }},
      {"xlsb", [](const std::string& in) { return workbook::open_xlsb_bytes(xlsb_test::fuzz_input_to_file(in)); }},
  };
  for (const auto& t : targets) {
    const fs::path dir = fs::path(TAVLIN_TESTDATA) / "fuzz" / t.folder;
    // A missing folder is skipped, so the test passes without having checked that format.
    if (!fs::exists(dir)) continue;
    for (const auto& f : fs::directory_iterator(dir)) {
      SCOPED_TRACE(f.path().string());
      std::ifstream in(f.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      auto wb = t.open(ss.str());
      if (!wb.ok()) {
        EXPECT_FALSE(wb.error().message().empty());
        continue;
      }
      for (size_t i = 0; i < (*wb)->sheet_names().size(); ++i) {
        auto g = (*wb)->read_sheet(i);
        if (g.ok()) {
          // A row may store fewer cells than the grid is wide, but not more.
          for (const auto& row : g->rows) EXPECT_LE(row.stored(), g->width);
        }
      }
    }
  }
}
