/*
 * Replays saved filter sets on a master file with a single request and checks the written file,
 * the reply and the state left behind. The request reloads the master, applies the set's header
 * row, adds its new columns and then follows one of two paths: a query when the set has query
 * members such as group_by, otherwise the selection and the filter list. The result is saved
 * beside the master, under the master's name with "_flt" unless the request gives a name. Once the
 * master has been reloaded it stays loaded, even if a later step fails.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "file_io/save_table.h"
#include "formats/zip_reader.h"
#include "file_helpers.h"
#include "request_helpers.h"
#include "tvl/project_file.h"

namespace tavlin::processor {
namespace {

namespace fs = std::filesystem;
using testing::failure;
using testing::read_bytes;
using testing::write_bytes;
using testing::keys_of;
using testing::send;

// Each test gets a new folder with the same small CSV in it, so output names start out free and
// numbered names such as data_flt_1.csv can be predicted.
class QuickApply : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavlin-quick-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The names are in the second line: sets replay header row 1.
    write_bytes(at("data.csv"), "Report,,\nname,qty,city\nann,1,Oslo\nbob,2,Rome\ncy,3,Oslo\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  // Writes a set file and returns its path.
  std::string set_file(const std::string& name, const std::string& json) {
    write_bytes(at(name), json);
    return at(name);
  }
  // `master` is the path of the file to load, though it travels as "saving_folder". `extra` is raw
  // JSON text and must begin with a comma.
  JsonValue apply(Processor& p, const std::string& set, const std::string& master, const std::string& extra = "") {
    return send(p, R"({"quick_filter_apply_save":)" + testing::quoted(set) + R"(,"saving_folder":)" + testing::quoted(master) + extra + "}");
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::ScopedDataHome home_;
  fs::path dir_;
};

TEST_F(QuickApply, Refusals) {
  Processor p = testing::loaded(testing::numbered_table(3));
  // A valid set, so the cases that use it can be refused only for their other member.
  const std::string good = set_file("good.json", R"({"sel_cols":["name"]})");
  // bad.json is written while this array is being built, so it is on disk before the first
  // request. Its text has five characters, which is why the parser reports the end of input at
  // column 6. nothing.pdf does not exist, yet the answer concerns its type: the extension is
  // judged before the file is opened.
  struct Case {
    std::string request;
    std::string message;
  } cases[] = {
      {R"({"quick_filter_apply_save":1,"saving_folder":"x"})", "quick_filter_apply_save must be a string"},
      {R"({"quick_filter_apply_save":)" + testing::quoted(good) + "}", "saving_folder must be a string"},
      {R"({"quick_filter_apply_save":)" + testing::quoted(good) + R"(,"saving_folder":7})", "saving_folder must be a string"},
      {R"({"quick_filter_apply_save":)" + testing::quoted(at("missing.json")) + R"(,"saving_folder":)" + testing::quoted(at("data.csv")) + "}",
       "Cannot read the saved set: No such file or directory"},
      {R"({"quick_filter_apply_save":)" + testing::quoted(set_file("bad.json", "{\"a\":")) + R"(,"saving_folder":)" +
           testing::quoted(at("data.csv")) + "}",
       "Cannot read the saved set: parse error at line 1, column 6: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {R"({"quick_filter_apply_save":)" + testing::quoted(dir_.string()) + R"(,"saving_folder":)" + testing::quoted(at("data.csv")) + "}",
       "Cannot read the saved set: Is a directory"},
      {R"({"quick_filter_apply_save":)" + testing::quoted(good) + R"(,"saving_folder":)" + testing::quoted(at("nothing.pdf")) + "}",
       "Unsupported file type: .pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(send(p, c.request), failure(c.message));
  }
  // None of these touched the loaded file or wrote anything.
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"id", "name"}));
  // Only the master and the two sets are there, so no refused request left an output behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"bad.json", "data.csv", "good.json"}));
}

TEST_F(QuickApply, FilterSetReplay) {
  // The set as the page saves it: header row, selection, filter list and a recipe.
  Processor p;
  // Builds the set through ordinary requests, in the order a user would work. The header row has
  // to come first, because the names used afterwards exist only once the second line serves as the
  // header.
  ASSERT_EQ(send(p, R"({"master_file":)" + testing::quoted(at("data.csv")) + "}")["status"], "ok");
  send(p, R"({"header_row":1})");
  send(p, R"({"adding_new_column_one":"tag","new_column_value":"X"})");
  ASSERT_EQ(send(p, R"({"selected_columns":["name","city","tag"]})")["status"], "ok");
  // The file has no "tag" column, so the set must carry its recipe; without that the replay could
  // not satisfy a selection naming it. Both rows kept by the filter have the same city, so the
  // sort leaves them in file order.
  JsonValue saved = send(p, R"({"save_filter_set":[{"id":"1","column":"city","name":"is exactly","value":"Oslo",)"
                            R"("sort":"DSC"}],"file_name":"oslo","newcolumns_set":[{"column":"tag","value":"X"}]})");
  ASSERT_EQ(saved["status"], "ok") << saved.dump();
  const std::string set = saved["file_path"].get<std::string>();

  Processor fresh;  // no loaded file needed
  JsonValue r = apply(fresh, set, at("data.csv"));
  EXPECT_EQ(keys_of(r), (std::vector<std::string>{"status", "message", "saved_path"}));
  EXPECT_EQ(r["message"], "File saved");
  EXPECT_EQ(r["saved_path"], at("data_flt.csv"));
  // qty is missing because the selection left it out, and bob because the filter keeps only Oslo.
  EXPECT_EQ(read_bytes(at("data_flt.csv")), "name,city,tag\nann,Oslo,X\ncy,Oslo,X\n");
  // The reloaded file stays loaded, with the set's selection; the filtered
  // result keeps the selection before the filter list.
  const DfState& df = *fresh.df;
  EXPECT_EQ(df.header_row, 1u);
  EXPECT_EQ(df.selected_columns, (std::vector<std::string>{"name", "city", "tag"}));
  EXPECT_EQ(df.view->row_count(), 2u);
  ASSERT_TRUE(df.filtered);
  // Still three rows: this result is taken after the selection but before the filter list drops
  // bob.
  EXPECT_EQ(df.filtered->row_count(), 3u);
  EXPECT_FALSE(df.grouped);
  EXPECT_EQ(df.base->columns, (std::vector<std::string>{"name", "qty", "city", "tag"}));
  // The first line gives orig its column names, so the line "name,qty,city" counts as one of its
  // four rows. Base, with header row 1, has the three below it.
  EXPECT_EQ(df.orig->row_count(), 4u);

  // Again: the output name is taken, the next one is used; a given name counts.
  EXPECT_EQ(apply(fresh, set, at("data.csv"))["saved_path"], at("data_flt_1.csv"));
  // The extension of the given name decides the format, here tabs in place of commas.
  EXPECT_EQ(apply(fresh, set, at("data.csv"), R"(,"new_file_name":"oslo.tsv")")["saved_path"], at("oslo.tsv"));
  EXPECT_EQ(read_bytes(at("oslo.tsv")), "name\tcity\ttag\nann\tOslo\tX\ncy\tOslo\tX\n");
  // A name that is not a string is ignored rather than refused, so the default name is used with
  // the next free number.
  EXPECT_EQ(apply(fresh, set, at("data.csv"), R"(,"new_file_name":5)")["saved_path"], at("data_flt_2.csv"));
}

TEST_F(QuickApply, RecipesAndEmptySelection) {
  // The first three recipes each build a column in a different way: joining texts, calculating,
  // and testing a condition. The rest are incomplete or of the wrong type; each is passed over
  // without failing the request and without adding a column.
  const std::string set = set_file("recipes.json", R"({
    "header_row": 1,
    "sel_cols": [],
    "filter_sets": [{"column": "city", "name": "is exactly", "value": "Oslo", "sort": "None"}],
    "new_cols": [
      {"column": "nc", "value": "None",
       "filter_terms": {"from_col": "from_columns", "populate_cols": ["name", "city"], "col_seperator": "-"}},
      {"column": "dbl", "value": "",
       "filter_terms": {"from_col": "from_columns", "from_cols_mode": "calculate",
                        "populate_cols": ["qty", "qty"], "calc_ops": ["+"]}},
      {"column": "is_oslo",
       "filter_terms": {"from_col": "city", "filter_name": "is exactly", "filter_value": "Oslo",
                        "true_value": "Y", "false_value": "N"}},
      {"column": "skipped1", "value": "None"},
      {"column": "skipped2", "filter_terms": {"from_col": ""}},
      {"column": "skipped3", "filter_terms": 5},
      {"column": 5, "value": "x"},
      "not an object"
    ]
  })");
  Processor p;
  JsonValue r = apply(p, set, at("data.csv"));
  ASSERT_EQ(r["status"], "ok") << r.dump();
  // nc joins name and city with "-", and dbl adds qty to itself, so 1 gives 2 and 3 gives 6. The
  // "N" of is_oslo does not show, because the filter removed bob, the one row that would have it.
  // The empty selection means all columns, the new ones included.
  EXPECT_EQ(read_bytes(at("data_flt.csv")),
            "name,qty,city,nc,dbl,is_oslo\nann,1,Oslo,ann-Oslo,2,Y\ncy,3,Oslo,cy-Oslo,6,Y\n");
  // The empty selection is kept as it is and not filled in with the column names.
  EXPECT_TRUE(p.df->selected_columns.empty());
  EXPECT_EQ(p.df->filtered->row_count(), 3u);
}

// A recipe whose condition deletes rows adds no column: it is passed over by
// name, as the page's own replay does, and every row is written. The rest of
// the selection is used.
TEST_F(QuickApply, RecipeWhoseConditionDeletesRowsIsSkippedByName) {
  for (const char* filter : {"delete duplicates", "delete all if duplicates", "delete empty cells",
                             "delete non-empty cells"}) {
    SCOPED_TRACE(filter);
    const std::string recipe = R"({"column":"flag","value":"None","filter_terms":{"from_col":"city","filter_name":")" +
                               std::string(filter) + R"(","filter_value":"","true_value":"Y","false_value":"N"}})";
    // The selection names "flag" although that column will not be made. The name has to be dropped
    // along with the recipe, or the request would fail like any selection with a missing column.
    const std::string set = set_file("dup.json", R"({"header_row":1,"sel_cols":["name","flag","tag"],"filter_sets":[],)"
                                                 R"("new_cols":[)" + recipe + R"(,{"column":"tag","value":"X"}]})");
    Processor p;
    // Each round asks for the same name, so later rounds get a numbered one. The file is therefore
    // read from saved_path and not from a fixed name.
    JsonValue r = apply(p, set, at("data.csv"), R"(,"new_file_name":"out.csv")");
    ASSERT_EQ(r["status"], "ok") << r.dump();
    EXPECT_EQ(keys_of(r), (std::vector<std::string>{"status", "message", "saved_path"}));
    EXPECT_EQ(r["message"], "New column skipped, its condition deletes rows: flag");
    EXPECT_EQ(read_bytes(r["saved_path"].get<std::string>()), "name,tag\nann,X\nbob,X\ncy,X\n");
    // Oslo occurs twice, so "delete duplicates" would have shortened the table had the condition
    // been run on it.
    EXPECT_EQ(p.df->base->row_count(), 3u);
  }
  // Each one skipped is named; the group path skips them too.
  const std::string two = set_file("two.json", R"({"header_row":1,"group_by":["city"],"result_cols":[)"
      R"({"id":"1","agg":"Count","column":"name","name":"n"}],"new_cols":[)"
      R"({"column":"a","value":"None","filter_terms":{"from_col":"city","filter_name":"delete duplicates"}},)"
      R"({"column":"b","value":"None","filter_terms":{"from_col":"name","filter_name":"delete empty cells"}}]})");
  Processor p;
  JsonValue r = apply(p, two, at("data.csv"), R"(,"new_file_name":"g.csv")");
  ASSERT_EQ(r["status"], "ok") << r.dump();
  // The skipped names are joined in the order of the set.
  EXPECT_EQ(r["message"], "New column skipped, its condition deletes rows: a, b");
  // The given name "n" heads the result column in place of one formed from column and aggregation.
  EXPECT_EQ(read_bytes(r["saved_path"].get<std::string>()), "city,n\nOslo,2\nRome,1\n");
}

TEST_F(QuickApply, QueryPath) {
  Processor p;
  // The selection names a column that does not exist, which would fail on the filter path. The
  // query path does not use it, so the request succeeds.
  const std::string group = set_file("g.json", R"({"group_by":["city"],"result_cols":[{"agg":"Sum","column":"qty"}],
    "conditions":[],"having":[],"order_by":[],"total_column":false,"total_row":false,"new_cols":[],"header_row":1,
    "sel_cols":["nowhere"]})");
  JsonValue r = apply(p, group, at("data.csv"));
  ASSERT_EQ(r["status"], "ok") << r.dump();
  // Oslo sums 1 + 3 = 4, and Rome has its single 2.
  EXPECT_EQ(read_bytes(at("data_flt.csv")), "city,qty Sum\nOslo,4\nRome,2\n");
  // Unlike an apply_sql_builder request, the replay leaves grouped empty; its result is found in
  // the view alone.
  EXPECT_FALSE(p.df->grouped);
  EXPECT_FALSE(p.df->filtered);
  EXPECT_TRUE(p.df->selected_columns.empty());
  EXPECT_EQ(p.df->view->row_count(), 2u);
  // Empty query members still choose the query path: every base column, no selection.
  const std::string empty = set_file("e.json", R"({"group_by":[],"header_row":1,"sel_cols":["name"]})");
  r = apply(p, empty, at("data.csv"), R"(,"new_file_name":"all.csv")");
  EXPECT_EQ(read_bytes(at("all.csv")), "name,qty,city\nann,1,Oslo\nbob,2,Rome\ncy,3,Oslo\n");
  // A failing step answers its own message; the reloaded file stays loaded.
  const std::string bad = set_file("b.json", R"({"group_by":["city"],"result_cols":[{"agg":"Sum","column":"x"}],
    "header_row":1})");
  EXPECT_EQ(apply(p, bad, at("data.csv")), failure("Result column not found: x"));
  // The view is the reloaded table with header row 1 applied: neither the previous query's result
  // nor a half-finished group.
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"name", "qty", "city"}));
}

TEST_F(QuickApply, HeaderRowSheetAndColumnMismatch) {
  Processor p;
  // Header rows that are not unsigned integers count as 0.
  for (const char* header : {"2.0", "-1", "\"3\"", "null"}) {
    SCOPED_TRACE(header);
    // "Report" is a column name only while the first line is the header, so the success of this
    // selection already shows that the header row was taken as 0. Even 2.0 is not accepted as an
    // integer.
    std::string set = set_file("h.json", std::string(R"({"sel_cols":["Report"],"header_row":)") + header + "}");
    JsonValue r = apply(p, set, at("data.csv"), R"(,"new_file_name":"h.csv")");
    ASSERT_EQ(r["status"], "ok") << r.dump();
    EXPECT_EQ(p.df->header_row, 0u);
    // Frees the name for the next round, which would otherwise write to a numbered one.
    fs::remove(at("h.csv"));
  }
  // A selection naming a missing column: the reloaded file stays loaded.
  const std::string missing = set_file("m.json", R"({"sel_cols":["name","nowhere"],"header_row":1,
    "new_cols":[{"column":"tag","value":"X"}]})");
  EXPECT_EQ(apply(p, missing, at("data.csv")), failure("Columns does not match!"));
  EXPECT_EQ(p.df->header_row, 1u);
  // The selection is checked after the header row and the new columns have been applied. Base
  // therefore already has "tag" when the request fails, while the view is still without it.
  EXPECT_EQ(p.df->base->columns, (std::vector<std::string>{"name", "qty", "city", "tag"}));
  EXPECT_EQ(p.df->view->columns, (std::vector<std::string>{"name", "qty", "city"}));
  EXPECT_FALSE(fs::exists(at("data_flt.csv")));

  // Workbooks: the set's sheet, or the first sheet when it names none.
  Table t = Table::from_rows({"a"}, {{Cell::uint(1)}, {Cell::uint(2)}});
  ASSERT_TRUE(table::save_table(t, at("book.xlsx")).ok());
  for (const char* sheet : {"\"Sheet1\"", "\"\"", "null"}) {
    SCOPED_TRACE(sheet);
    // An empty name and null both count as naming no sheet. The set has no selection or filter
    // either, so the whole sheet is written.
    std::string set = set_file("s.json", std::string(R"({"sheet_name":)") + sheet + "}");
    JsonValue r = apply(p, set, at("book.xlsx"), R"(,"new_file_name":"book.csv")");
    ASSERT_EQ(r["status"], "ok") << r.dump();
    EXPECT_EQ(read_bytes(r["saved_path"].get<std::string>()), "a\n1\n2\n");
  }
  std::string other = set_file("o.json", R"({"sheet_name":"Other"})");
  // A sheet name that is not in the workbook is an error; there is no falling back to the first
  // sheet.
  EXPECT_EQ(apply(p, other, at("book.xlsx"))["status"], "500");
}

TEST_F(QuickApply, ProjectFiles) {
  Table t = Table::from_rows({"name", "qty"},
                            {{Cell::string("ann"), Cell::uint(1)}, {Cell::string("bob"), Cell::uint(2)}});
  // The settings and the source given here must not reach the output: the checks below expect
  // values made for the new file.
  auto written = tvl::save_tvl(at("Report.TVL"), t, JsonValue::parse(R"({"stored":"ignored"})"),
                               JsonValue::parse(R"({"original_file":"x.csv"})"), "0.1.0");
  ASSERT_TRUE(written.ok()) << written.error().message();
  const std::string set = set_file("p.json", R"({"sel_cols":["name"]})");
  Processor p;
  JsonValue r = apply(p, set, at("Report.TVL"));
  ASSERT_EQ(r["status"], "ok") << r.dump();
  // TVL in capitals is no project extension for the output name: it is kept.
  EXPECT_EQ(r["saved_path"], at("Report_flt.TVL"));
  auto back = tvl::open_tvl(at("Report_flt.TVL"));
  ASSERT_TRUE(back.ok()) << back.error().message();
  // The output gets an empty settings object, not the one stored in the master.
  EXPECT_EQ(back->settings, JsonValue::object());
  EXPECT_EQ(back->table.columns, std::vector<std::string>{"name"});
  auto zip = formats::ZipArchive::open(at("Report_flt.TVL"));
  ASSERT_TRUE(zip.ok());
  auto manifest = zip->read("manifest.json", 1 << 20);
  ASSERT_TRUE(manifest.ok());
  // The source names the project that was replayed, not the "x.csv" recorded inside it.
  EXPECT_EQ(JsonValue::parse(*manifest)["source"], JsonValue::parse("{\"original_file\":" + testing::quoted(at("Report.TVL")) + "}"));

  // A lower-case project master gives csv by default, or a project by name.
  fs::rename(at("Report.TVL"), at("proj.tvl"));
  r = apply(p, set, at("proj.tvl"));
  EXPECT_EQ(r["saved_path"], at("proj_flt.csv"));
  EXPECT_EQ(read_bytes(at("proj_flt.csv")), "name\nann\nbob\n");
  r = apply(p, set, at("proj.tvl"), R"(,"new_file_name":"out.tvl")");
  EXPECT_EQ(r["saved_path"], at("out.tvl"));
  EXPECT_TRUE(tvl::open_tvl(at("out.tvl")).ok());
  // A header row is applied to the project's table.
  const std::string header = set_file("ph.json", R"({"header_row":1})");
  r = apply(p, header, at("proj.tvl"), R"(,"new_file_name":"hdr.csv")");
  // The project's first row, ann and 1, becomes the header, so the number 1 turns into a column
  // name and only bob is left as data. The set has no selection, so both columns are written.
  EXPECT_EQ(read_bytes(at("hdr.csv")), "ann,1\nbob,2\n");
}

}  // namespace
}  // namespace tavlin::processor
