/*
 * Loads real files through the master_file request and checks the reply, the state that a load
 * replaces and the state that a failed load must keep. The fixture writes a small CSV into a
 * temporary directory, and load() builds the request text around a path. Workbook tests read
 * shared sample files and are skipped where these are absent. Successful loads are followed by
 * looks at df, since the reply alone doesn't show whether old selections or type changes survived.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "request_helpers.h"

namespace tavlin::processor {
namespace {

namespace fs = std::filesystem;
using testing::failure;
using testing::keys_of;
using testing::send;

// Each test gets its own directory and a fresh data.csv, so files that one test writes can't be
// seen by another.
class MasterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place with the name
    // it chose.
    char pattern[] = "/tmp/tavlin-master-XXXXXX";
    dir_ = mkdtemp(pattern);
    csv_ = (dir_ / "data.csv").string();
    std::ofstream(csv_, std::ios::binary) << "name,qty\nann,1\nbob,2\n";
  }
  // Also removes whatever a test wrote beside data.csv.
  void TearDown() override { fs::remove_all(dir_); }

  // The path goes through dump() to be quoted and escaped. The extra text is inserted as it
  // stands, so it must begin with a comma and hold complete members.
  static std::string load(const std::string& path, const char* extra = "") {
    return R"({"master_file":)" + JsonValue(path).dump() + extra + "}";
  }
  static std::string shared(const char* rel) { return std::string(TAVLIN_SHARED_TESTDATA) + "/" + rel; }

  fs::path dir_;
  std::string csv_;
};

TEST_F(MasterFile, TextFileReply) {
  Processor p;
  JsonValue reply = send(p, load(csv_));
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "columns", "stats", "data_preview", "sheet_names",
                                                      "active_sheet"}));
  EXPECT_EQ(reply["columns"], JsonValue({"name", "qty"}));
  EXPECT_EQ(reply["stats"], JsonValue({2, 2}));
  // The CSV text 2 is read as a number and answered as 2.0.
  EXPECT_EQ(reply["data_preview"]["rows"][1], JsonValue::parse(R"({"name":"bob","qty":2.0})"));
  EXPECT_EQ(reply["sheet_names"], JsonValue::array());
  EXPECT_EQ(reply["active_sheet"], "");
  // A sheet name given with a text file is reported back, also when empty.
  EXPECT_EQ(send(p, load(csv_, R"(,"sheet_name":"S")"))["active_sheet"], "S");
  EXPECT_EQ(send(p, load(csv_, R"(,"sheet_name":"")"))["active_sheet"], "");
}

// Before the second load there is a selection and a type override. Both must be gone afterwards,
// and both columns of the file must be back in the view.
TEST_F(MasterFile, NewLoadReplacesTheWholeState) {
  Processor p;
  send(p, load(csv_));
  send(p, R"({"selected_columns":["qty"]})");
  send(p, R"({"convert_col_type":"qty","target_type":"text"})");
  send(p, load(csv_));
  EXPECT_TRUE(p.df->selected_columns.empty());
  EXPECT_TRUE(p.df->type_overrides.empty());
  EXPECT_FALSE(p.df->filtered);
  EXPECT_EQ(p.df->view->col_count(), 2u);
}

TEST_F(MasterFile, FailedLoadKeepsTheState) {
  Processor p;
  send(p, load(csv_));
  send(p, R"({"selected_columns":["qty"]})");
  // Of the paths below, only notes.pdf is created. The others show that an unsupported ending is
  // reported without the file existing, in lower case, and as a bare dot when there is none.
  std::ofstream((dir_ / "notes.pdf").string()) << "x";
  const std::pair<std::string, std::string> cases[] = {
      {(dir_ / "notes.pdf").string(), "Unsupported file type: .pdf"},
      {(dir_ / "noext").string(), "Unsupported file type: ."},
      {(dir_ / "DATA.JSON").string(), "Unsupported file type: .json"},
      {(dir_ / "broken.xlsx").string(), "Cannot open Excel file: " + (dir_ / "broken.xlsx").string()},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(send(p, load(path)), failure(message)) << path;
    // The single selected column shows that the earlier table and its selection are both still in
    // use.
    EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"qty"}));
  }
  JsonValue missing = send(p, load((dir_ / "missing.csv").string()));
  EXPECT_EQ(missing["status"], "500");
  EXPECT_EQ(p.df->selected_columns, (std::vector<std::string>{"qty"}));
}

// open_tvl is the first member of the request, yet the CSV is loaded: the order of the actions
// decides, not that of the members.
TEST_F(MasterFile, ComesBeforeOpenTvl) {
  Processor p;
  JsonValue reply = send(p, R"({"open_tvl":"x.tvl","master_file":)" + JsonValue(csv_).dump() + "}");
  EXPECT_EQ(reply["status"], "ok");
  EXPECT_EQ(reply["columns"], JsonValue({"name", "qty"}));
}

TEST_F(MasterFile, WorkbookSheetList) {
  const std::string book = shared("python-calamine/base.xlsx");
  if (!fs::exists(book)) GTEST_SKIP() << "no shared test data";
  const JsonValue sheets = {"Sheet1", "Sheet2", "Sheet3", "Merged Cells"};
  struct Case {
    const char* extra;
    const char* active;
  };
  // A sheet_name that isn't a text counts as absent, and the first sheet is reported. An empty
  // text is still a text, so it is reported back as given.
  const Case cases[] = {
      {"", "Sheet1"},
      {R"(,"sheet_name":3)", "Sheet1"},
      {R"(,"sheet_name":null)", "Sheet1"},
      {R"(,"sheet_name":"")", ""},
      {R"(,"sheet_name":"Sheet2")", "Sheet2"},
  };
  for (const Case& c : cases) {
    Processor p;
    JsonValue reply = send(p, load(book, c.extra));
    ASSERT_EQ(reply["status"], "ok") << c.extra << reply;
    EXPECT_EQ(reply["sheet_names"], sheets) << c.extra;
    EXPECT_EQ(reply["active_sheet"], c.active) << c.extra;
  }
  Processor p;
  EXPECT_EQ(send(p, load(book, R"(,"sheet_name":"Nope")")), failure("Sheet not found: Nope"));
  // A failed first load must leave the Processor without any table, not with a partly filled one.
  EXPECT_FALSE(p.df);
}

TEST_F(MasterFile, XlsSheetList) {
  const std::string book = shared("python-calamine/base.xls");
  if (!fs::exists(book)) GTEST_SKIP() << "no shared test data";
  Processor p;
  JsonValue reply = send(p, load(book));
  ASSERT_EQ(reply["status"], "ok");
  // The sheet list comes from the .xls file itself and has no Sheet3, unlike that of the .xlsx
  // sample.
  EXPECT_EQ(reply["sheet_names"], JsonValue({"Sheet1", "Sheet2", "Merged Cells"}));
}

}  // namespace
}  // namespace tavlin::processor
