/*
 * Checks saving a table to a file: how the target path follows from the master's path and an
 * optional name, which table is written, and what bytes come out. BuildSavePath tests the path
 * rule alone; the other tests send save_current_file requests to a Processor and look at the
 * result in a temporary folder. preview_view picks the filtered, grouped or current table, and the
 * extension of the resulting path picks the format.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/zip_reader.h"
#include "loader/load.h"
#include "processor/save_view.h"
#include "file_helpers.h"
#include "request_helpers.h"

namespace tavlin::processor {
namespace {

namespace fs = std::filesystem;
using testing::failure;
using testing::read_bytes;
using testing::write_bytes;
using testing::keys_of;
using testing::make_table;
using testing::send;

// extra goes in as raw JSON right after the path, so it must be empty or start with a comma. The
// master's path only supplies folder, name and extension: these tests put no file there.
std::string save_request(const std::string& master, const std::string& extra = "") {
  return R"({"save_current_file":)" + JsonValue(master).dump() + extra + "}";
}

// Gives each test a loaded table of three rows and a fresh empty folder, which lets the refusal
// tests check that nothing was written. The filtered and grouped tables are planted directly,
// without a request, and differ from the view so that the saved bytes tell which one was used.
class SaveView : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlin-saveview-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The cells probe the text formats: the comma in "bob, jr" needs quotes in CSV but not in
    // tab-separated text, and null becomes an empty field.
    p_ = testing::loaded(make_table({"name", "qty"}, {{"\"ann\"", "1"}, {"\"bob, jr\"", "2.5"}, {"\"cy\"", "null"}}));
    DfState& df = *p_.df;
    df.filtered = make_table({"name"}, {{"\"ann\""}});
    df.grouped = make_table({"qty", "count"}, {{"1", "2"}});
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  Processor p_;
};

// Without a name, or with an empty one, _flt goes after the stem and the master's extension stays,
// except that exactly .tvl turns into .csv. A name ending in a kept extension, matched by case,
// loses its folders: x/y/out.tsv gives /d/out.tsv. Other names get the master's extension added
// and keep their folders: sub/out beside a.tvl gives /d/sub/out.csv.
TEST(BuildSavePath, NamesBesideTheMaster) {
  struct Case {
    const char* master;
    std::optional<std::string> name;
    const char* expect;
  } cases[] = {
      {"/d/sales.csv", std::nullopt, "/d/sales_flt.csv"},
      {"/d/project.tvl", std::nullopt, "/d/project_flt.csv"},
      {"/d/project.TVL", std::nullopt, "/d/project_flt.TVL"},
      {"/d/sales.CSV", std::nullopt, "/d/sales_flt.CSV"},
      {"/d/data", std::nullopt, "/d/data_flt."},
      {"/d/report.final.csv", std::nullopt, "/d/report.final_flt.csv"},
      {"/d/.hidden", std::nullopt, "/d/.hidden_flt."},
      {"data.csv", std::nullopt, "data_flt.csv"},
      {"", std::nullopt, "./file_flt."},
      {"/", std::nullopt, "./file_flt."},
      {"/d/a.csv", "out.xlsx", "/d/out.xlsx"},
      {"/d/a.csv", "x/y/out.tsv", "/d/out.tsv"},
      {"/d/a.csv", "/abs/out.txt", "/d/out.txt"},
      {"/d/a.csv", "out", "/d/out.csv"},
      {"/d/a.csv", "out.TXT", "/d/out.TXT.csv"},
      {"/d/a.csv", "out.XLSX", "/d/out.XLSX.csv"},
      {"/d/a.xlsm", "out.xlsm", "/d/out.xlsm.xlsm"},
      {"/d/a.csv", "out.tvl", "/d/out.tvl"},
      {"/d/a.tvl", "sub/out", "/d/sub/out.csv"},
      {"/d/a.csv", "", "/d/a_flt.csv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(build_save_path(c.master, c.name), c.expect) << c.master << " + " << c.name.value_or("(none)");
}

TEST_F(SaveView, Refusals) {
  // The value 5 is wrong as well, so this shows that the missing table is reported before the
  // type.
  Processor empty;
  EXPECT_EQ(send(empty, R"({"save_current_file":5})"), failure("No master file loaded"));
  EXPECT_EQ(send(p_, R"({"save_current_file":5})"), failure("save_current_file must be a string"));
  EXPECT_EQ(send(p_, R"({"save_current_file":null})"), failure("save_current_file must be a string"));
  EXPECT_EQ(send(p_, save_request(at("data"))), failure("Unsupported file type for saving: ."));
  EXPECT_EQ(send(p_, save_request(at("a.csv"), R"(,"new_file_name":"out.tvl")")),
            failure("Unsupported file type for saving: .tvl"));
  EXPECT_EQ(send(p_, save_request(at("missing/a.csv"))), failure("Cannot create file: " + at("missing/a_flt.csv")));
  // Refused saves leave no file behind, not even an empty one, and the missing folder is not
  // created.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(SaveView, DefaultNameNeverOverwrites) {
  const std::string view_csv = "name,qty\nann,1\n\"bob, jr\",2.5\ncy,\n";
  JsonValue first = send(p_, save_request(at("sales.csv")));
  EXPECT_EQ(keys_of(first), (std::vector<std::string>{"status", "message", "saved_path"}));
  EXPECT_EQ(first["status"], "ok");
  EXPECT_EQ(first["message"], "File saved");
  EXPECT_EQ(first["saved_path"], at("sales_flt.csv"));
  EXPECT_EQ(read_bytes(at("sales_flt.csv")), view_csv);
  // sales_flt.csv is taken now, so a counter goes in before the extension: _1 here, then _2 and _3
  // below.
  EXPECT_EQ(send(p_, save_request(at("sales.csv")))["saved_path"], at("sales_flt_1.csv"));
  EXPECT_EQ(send(p_, save_request(at("sales.csv"), R"(,"new_file_name":"")"))["saved_path"], at("sales_flt_2.csv"));
  // A name that is no string is not refused; it counts as no name, like the empty one above.
  EXPECT_EQ(send(p_, save_request(at("sales.csv"), R"(,"new_file_name":7)"))["saved_path"], at("sales_flt_3.csv"));
  EXPECT_EQ(send(p_, save_request(at("project.tvl")))["saved_path"], at("project_flt.csv"));
  EXPECT_EQ(send(p_, save_request(at("sales.CSV")))["saved_path"], at("sales_flt.CSV"));
  EXPECT_EQ(read_bytes(at("sales_flt.CSV")), view_csv);
  EXPECT_EQ(send(p_, save_request(at("a.csv"), R"(,"new_file_name":"out.TXT")"))["saved_path"], at("out.TXT.csv"));
  EXPECT_EQ(send(p_, save_request(at("a.csv"), R"(,"new_file_name":"x/y/out.tsv")"))["saved_path"], at("out.tsv"));
  EXPECT_EQ(read_bytes(at("out.tsv")), "name\tqty\nann\t1\nbob, jr\t2.5\ncy\t\n");
  // The state is untouched by saving.
  EXPECT_EQ(p_.df->view->row_count(), 3u);
}

TEST_F(SaveView, EveryViewInEveryFormat) {
  const std::string view_csv = "name,qty\nann,1\n\"bob, jr\",2.5\ncy,\n";
  const std::string view_tsv = "name\tqty\nann\t1\nbob, jr\t2.5\ncy\t\n";
  struct Which {
    const char* preview_view;
    std::string csv, tsv;
  } views[] = {
      {"current", view_csv, view_tsv},
      {"filtered", "name\nann\n", "name\nann\n"},
      {"grouped", "qty,count\n1,2\n", "qty\tcount\n1\t2\n"},
      {"Filtered", view_csv, view_tsv},  // exact words only
  };
  // Twenty saves, four views by five extensions, each under a file name of its own. The master
  // ends in .xlsm, so an added extension can be told from a kept one.
  for (const auto& v : views) {
    for (const char* ext : {"csv", "tsv", "txt", "xlsx", "xlsm"}) {
      SCOPED_TRACE(std::string(v.preview_view) + " " + ext);
      std::string name = std::string(v.preview_view) + "." + ext;
      JsonValue r = send(p_, save_request(at("master.xlsm"),
                                          R"(,"new_file_name":)" + JsonValue(name).dump() +
                                              R"(,"preview_view":)" + JsonValue(v.preview_view).dump()));
      ASSERT_EQ(r["status"], "ok") << r.dump();
      std::string path = r["saved_path"].get<std::string>();
      std::string ext_s = ext;
      if (ext_s == "xlsm") {
        // Not a kept extension: the master's extension is added.
        EXPECT_EQ(path, at(name + ".xlsm"));
      } else {
        EXPECT_EQ(path, at(name));
      }
      if (ext_s == "csv") {
        EXPECT_EQ(read_bytes(path), v.csv);
      } else if (ext_s == "tsv" || ext_s == "txt") {
        EXPECT_EQ(read_bytes(path), v.tsv);
      } else {
        // Read back through the loader: same names and cells as the table saved.
        auto back = table::load_table_sheet(path, std::nullopt);
        ASSERT_TRUE(back.ok()) << back.error().message();
        const DfState& df = *p_.df;
        const Table& expect = std::string(v.preview_view) == "filtered" ? *df.filtered
                              : std::string(v.preview_view) == "grouped" ? *df.grouped
                                                                          : *df.view;
        EXPECT_EQ(back->columns, expect.columns);
        ASSERT_EQ(back->row_count(), expect.row_count());
        for (size_t i = 0; i < expect.row_count(); ++i)
          for (size_t j = 0; j < expect.columns.size(); ++j)
            EXPECT_EQ(table::cell_as_str(back->at(i, j)), table::cell_as_str(expect.at(i, j)));
      }
    }
  }
}

// Which table a save writes, built through the requests the page sends:
// "filtered" is the table the Filtered view shows, whatever the view is now.
TEST(SaveViewChoice, EachViewNameWritesTheTableThatViewShows) {
  // Expected file contents. The selection puts region before id, which also sets the column order
  // in the file; the filter keeps the rows with region N; kGrp counts the ids per region, two for
  // N and one for S.
  const std::string kBase = "id,name,region\n1,ann,N\n2,bob,S\n3,cy,N\n";
  const std::string kSel = "region,id\nN,1\nS,2\nN,3\n";
  const std::string kFlt = "id,name,region\n1,ann,N\n3,cy,N\n";
  const std::string kSelFlt = "region,id\nN,1\nN,3\n";
  const std::string kGrp = "region,n\nN,2\nS,1\n";
  const std::string kRefused = "refused";
  // Last sends no switch, so the view stays where the selection, filter and grouping requests left
  // it; the other two send switch_preview after them.
  enum Current { Last, SwitchedFiltered, SwitchedGrouped };
  // The flags say which requests to send; the three texts are what a save must write for
  // preview_view "filtered", for "grouped", and for a missing or unknown word. In the second row,
  // switching to grouped without a grouping leaves the base table as the view.
  struct Case {
    bool filters, selection, grouped;
    Current current;
    std::string filtered, grouped_view, other;
  } cases[] = {
      {false, false, false, Last, kBase, kRefused, kBase},
      {false, false, false, SwitchedGrouped, kBase, kRefused, kBase},
      {false, false, true, Last, kBase, kGrp, kGrp},
      {false, false, true, SwitchedFiltered, kBase, kGrp, kBase},
      {false, false, true, SwitchedGrouped, kBase, kGrp, kGrp},
      {false, true, false, Last, kSel, kRefused, kSel},
      {false, true, true, Last, kSel, kGrp, kGrp},
      {false, true, true, SwitchedFiltered, kSel, kGrp, kSel},
      {true, false, false, SwitchedFiltered, kFlt, kRefused, kFlt},
      {true, false, true, Last, kFlt, kGrp, kGrp},
      {true, false, true, SwitchedFiltered, kFlt, kGrp, kFlt},
      {true, true, false, Last, kSelFlt, kRefused, kSelFlt},
      {true, true, true, Last, kSelFlt, kGrp, kGrp},
      {true, true, true, SwitchedFiltered, kSelFlt, kGrp, kSelFlt},
      {true, true, true, SwitchedGrouped, kSelFlt, kGrp, kGrp},
  };
  char pattern[] = "/tmp/tavlin-savechoice-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  const std::string master = (dir / "m.csv").string();
  // Numbers the files 0.csv to 59.csv across fifteen cases of four saves, so no save meets a file
  // that an earlier one wrote.
  int n = 0;
  for (const auto& c : cases) {
    Processor p = testing::loaded(make_table({"id", "name", "region"}, {{"1", "\"ann\"", "\"N\""},
                                                                        {"2", "\"bob\"", "\"S\""},
                                                                        {"3", "\"cy\"", "\"N\""}}));
    // The order matters: the grouping goes last, so that with Last it is the view, and the filter
    // needs the region column, which the selection keeps.
    if (c.selection) send(p, R"({"selected_columns":["region","id"]})");
    if (c.filters) send(p, R"({"apply_filter_set":[{"column":"region","name":"is in","value":"N"}]})");
    // The grouping counts the unfiltered rows: with the filter on region N in force, the file
    // still holds S,1.
    if (c.grouped)
      send(p, R"({"apply_sql_builder":true,"group_by":["region"],)"
              R"("result_cols":[{"agg":"Count","column":"id","name":"n"}]})");
    if (c.current == SwitchedFiltered) send(p, R"({"switch_preview":"filtered"})");
    if (c.current == SwitchedGrouped) send(p, R"({"switch_preview":"grouped"})");
    // The empty string stands for leaving preview_view out, and "Filtered" is an unknown word;
    // both must write c.other.
    for (const char* which : {"filtered", "grouped", "", "Filtered"}) {
      SCOPED_TRACE("case " + std::to_string(&c - cases) + " preview_view " + which);
      const std::string& expect = which == std::string("filtered") ? c.filtered
                                  : which == std::string("grouped") ? c.grouped_view
                                                                    : c.other;
      std::string extra = R"(,"new_file_name":")" + std::to_string(n++) + R"(.csv")";
      if (*which) extra += R"(,"preview_view":")" + std::string(which) + "\"";
      JsonValue r = send(p, save_request(master, extra));
      if (expect == kRefused) {
        EXPECT_EQ(r, failure("No grouped result to save"));
      } else {
        ASSERT_EQ(r["status"], "ok") << r.dump();
        EXPECT_EQ(read_bytes(r["saved_path"].get<std::string>()), expect);
      }
    }
  }
  fs::remove_all(dir);
}

TEST_F(SaveView, GroupedWithoutAGroupingIsRefusedAndWritesNothing) {
  p_.df->grouped.reset();
  EXPECT_EQ(send(p_, save_request(at("g.csv"), R"(,"new_file_name":"g.csv","preview_view":"grouped")")),
            failure("No grouped result to save"));
  EXPECT_TRUE(fs::is_empty(dir_));
  // The view itself is still saved when asked for.
  EXPECT_EQ(send(p_, save_request(at("g.csv"), R"(,"new_file_name":"g.csv")"))["status"], "ok");
}

TEST_F(SaveView, XlsmIsMacroEnabled) {
  JsonValue r = send(p_, save_request(at("a.xlsm"), R"(,"new_file_name":"out.xlsm")"));
  ASSERT_EQ(r["saved_path"], at("out.xlsm.xlsm"));
  auto z = formats::ZipArchive::open(at("out.xlsm.xlsm"));
  ASSERT_TRUE(z.ok());
  auto types = z->read("[Content_Types].xml", 1 << 20);
  ASSERT_TRUE(types.ok());
  // A workbook declares the type of its main part in [Content_Types].xml. An .xlsm file needs the
  // macro-enabled type there, as Excel refuses one that carries the plain .xlsx type.
  EXPECT_NE(types->find("application/vnd.ms-excel.sheet.macroEnabled.main+xml"), std::string::npos);
}

}  // namespace
}  // namespace tavlin::processor
