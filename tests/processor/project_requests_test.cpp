/*
 * Drives project saving and opening through Processor requests and checks both the reply and the
 * state left in p.df. Files written by a request are read back with the ZIP reader or
 * tvl::open_tvl, and files written by tvl::save_tvl are opened by a request, so the two layers are
 * checked against each other. Where an open is refused, the tests also check that the table and
 * selection loaded before it are still there. Archives that an ordinary save would not produce are
 * put together by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/budget.h"
#include "base/text.h"
#include "formats/thrift_compact.h"
#include "formats/zip_reader.h"
#include "request_helpers.h"
#include "support/zip_builder.h"
#include "tvl/project_file.h"

namespace tavlin::processor {
namespace {

namespace fs = std::filesystem;
using testing::failure;
using testing::keys_of;
using testing::make_table;
using testing::send;

// Gives each test a folder of its own, since gtest builds a new fixture object per test. Fixed
// names such as "x.tvl" therefore cannot clash between tests.
class ProjectRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tavlin-project-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Only forms the name and creates nothing, so it also serves for files that must not exist.
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // The path goes through dump() to be quoted and escaped, but `extra` is spliced in as raw text
  // before the closing brace: it must start with a comma and hold complete JSON members.
  static std::string save(const std::string& p, const char* extra = "") {
    return R"({"save_tvl":)" + JsonValue(p).dump() + extra + "}";
  }
  static std::string open(const std::string& p) { return R"({"open_tvl":)" + JsonValue(p).dump() + "}"; }

  fs::path dir_;
};

// No file is loaded here, yet a wrongly typed path gets the type message. The type is thus checked
// before the loaded table, and only a proper string path reaches "No master file loaded".
TEST_F(ProjectRequests, SaveRefusals) {
  Processor p;
  struct Case {
    std::string request;
    const char* message;
  } cases[] = {
      {R"({"save_tvl":5})", "save_tvl must be a string path"},
      {R"({"save_tvl":null})", "save_tvl must be a string path"},
      {R"({"save_tvl":["a"]})", "save_tvl must be a string path"},
      {save(path("x.tvl")), "No master file loaded"},
      {R"({"open_tvl":5})", "open_tvl must be a string path"},
      {R"({"open_tvl":{}})", "open_tvl must be a string path"},
  };
  for (const auto& c : cases) EXPECT_EQ(send(p, c.request), failure(c.message)) << c.request;
  EXPECT_FALSE(fs::exists(path("x.tvl")));
}

TEST_F(ProjectRequests, SaveAndOpenRoundTrip) {
  Processor p = testing::loaded(make_table({"name", "qty"}, {{"\"ann\"", "1"}, {"\"bob\"", "2.5"}}));
  // Occupies the requested name, so the save has to move on to proj_1.tvl. The temporary stream
  // closes at the end of the statement, which puts the file on disk before the request runs.
  std::ofstream(path("proj.tvl")) << "taken";
  JsonValue reply = send(p, save(path("proj.tvl"), R"(,"settings":[1,{"b":true}],"source_info":{"name":"a.csv"})"));
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"status", "message", "saved_path"}));
  EXPECT_EQ(reply["message"], "Project saved");
  EXPECT_EQ(reply["saved_path"], path("proj_1.tvl"));

  auto zip = formats::ZipArchive::open(path("proj_1.tvl"));
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(JsonValue::parse(zip->read("manifest.json", 1 << 20).value())["source"],
            JsonValue::parse(R"({"name":"a.csv"})"));

  // Starts from another table with a selection of its own, because the open must replace both: a
  // leftover "other" would name a column that the project does not have.
  Processor q = testing::loaded(make_table({"other"}, {{"1"}}));
  q.df->selected_columns = {"other"};
  JsonValue opened = send(q, open(path("proj_1.tvl")));
  EXPECT_EQ(keys_of(opened), (std::vector<std::string>{"status", "columns", "stats", "data_preview", "sheet_names",
                                                       "active_sheet", "settings"}));
  EXPECT_EQ(opened["columns"], JsonValue({"name", "qty"}));
  EXPECT_EQ(opened["stats"], JsonValue::parse("[2,2]"));
  EXPECT_EQ(opened["data_preview"]["rows"][1].dump(), R"({"name":"bob","qty":2.5})");
  // A project has no sheets, but both sheet members are still in the reply, as an empty list and
  // an empty name.
  EXPECT_EQ(opened["sheet_names"], JsonValue::array());
  EXPECT_EQ(opened["active_sheet"], "");
  EXPECT_EQ(opened["settings"], JsonValue::parse(R"([1,{"b":true}])"));
  ASSERT_TRUE(q.df.has_value());
  EXPECT_TRUE(q.df->selected_columns.empty());
  EXPECT_FALSE(q.df->grouped.has_value());
  EXPECT_EQ(q.df->header_row, 0u);
  EXPECT_EQ(q.df->orig->to_rows(), q.df->view->to_rows());
}

TEST_F(ProjectRequests, StoredTableFollowsHeaderRow) {
  Table loaded_table = make_table({"a", "b"}, {{"\"h1\"", "\"h2\""}, {"\"x\"", "\" 7 \""}, {"\"y\"", "\"8\""}});
  // Header row 0: base with an added column and a conversion is stored.
  Processor p = testing::loaded(loaded_table);
  // The edits go to base alone, so finding them in the stored file shows which of the tables was
  // written.
  p.df->base.edit().add_const_column("c", "k");
  p.df->base.edit().force_convert_column("b", "numeric");
  JsonValue r = send(p, save(path("h0.tvl"), ""));
  ASSERT_EQ(r["status"], "ok") << r.dump();
  auto back = tvl::open_tvl(path("h0.tvl"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->table.columns, (std::vector<std::string>{"a", "b", "c"}));
  // The cell was loaded as " 7 " with blanks; the table as loaded would have given those back.
  EXPECT_EQ(back->table.at(1, 1), Cell::string("7.0"));  // converted; "h2" keeps the column text
  EXPECT_TRUE(back->settings.is_null());
  auto zip = formats::ZipArchive::open(path("h0.tvl"));
  EXPECT_TRUE(JsonValue::parse(zip->read("manifest.json", 1 << 20).value())["source"].is_null());

  // Header row 2: the table as loaded is stored.
  Processor q = testing::loaded(loaded_table);
  q.df->set_header_row(2);
  // This column must not turn up in the file: with a header row set, edits to base are not what is
  // stored, and the comparison below expects just a and b.
  q.df->base.edit().add_const_column("c", "k");
  ASSERT_EQ(send(q, save(path("h2.tvl")))["status"], "ok");
  back = tvl::open_tvl(path("h2.tvl"));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->table.columns, loaded_table.columns);
  EXPECT_EQ(back->table.to_rows(), loaded_table.to_rows());
}

TEST_F(ProjectRequests, FailedOpenKeepsState) {
  Processor p = testing::loaded(make_table({"a"}, {{"1"}, {"2"}}));
  p.df->selected_columns = {"a"};
  // Exists and can be read but is no ZIP, so it fails one stage later than the missing file and
  // gets a different message.
  std::ofstream(path("data.csv")) << "a,b\n1,2\n";
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {path("missing.tvl"), "Cannot open: " + path("missing.tvl")},
      {path("data.csv"), "Not a valid .tvl file (ZIP open failed)"},
  };
  for (const auto& c : cases) EXPECT_EQ(send(p, open(c.path)), failure(c.message));
  ASSERT_TRUE(p.df.has_value());
  EXPECT_EQ(p.df->selected_columns, std::vector<std::string>{"a"});
  EXPECT_EQ(p.df->orig->row_count(), 2u);
  // Opening works without a loaded file too.
  Processor fresh;
  ASSERT_TRUE(tvl::save_tvl(path("ok.tvl"), make_table({"z"}, {{"true"}}), "s", nullptr, "0.1.0").ok());
  JsonValue r = send(fresh, open(path("ok.tvl")));
  EXPECT_EQ(r["settings"], "s");
  EXPECT_EQ(r["data_preview"]["rows"][0].dump(), R"({"z":true})");
}

TEST_F(ProjectRequests, SaveFailureReply) {
  // A table without columns still counts as loaded, so the request passes the "No master file
  // loaded" check and fails only while the data is being built.
  Processor p = testing::loaded(Table{});
  EXPECT_EQ(send(p, save(path("empty.tvl"))), failure("Failed to build Arrow RecordBatch"));
  EXPECT_FALSE(fs::exists(path("empty.tvl")));
  // The parent folders do not exist, and the save reports that instead of creating them.
  std::string bad = path("no/such/folder/p.tvl");
  Processor q = testing::loaded(make_table({"a"}, {{"1"}}));
  EXPECT_EQ(send(q, save(bad)), failure("Cannot create: " + bad));
}

// A project whose Parquet member claims `rows` rows of one boolean column
// (only the footer is real: nothing of it may be decoded).
std::string claimed_rows_project(int64_t rows) {
  namespace th = formats::thrift;
  // Writes the Parquet footer field by field, the first argument being the field number. The order
  // matters, since each nested struct must be closed before the next field of its parent is
  // written.
  th::Writer m;
  m.field_i32(1, 1);
  m.begin_list(2, th::Type::Struct, 2);
  m.begin_list_struct();
  m.field_binary(4, "schema");
  m.field_i32(5, 1);
  m.end_struct();
  m.begin_list_struct();
  m.field_i32(1, 0);
  m.field_i32(3, 1);
  m.field_binary(4, "x");
  m.end_struct();
  // The same count is written for the file, the column chunk and the row group, so the claim does
  // not contradict itself.
  m.field_i64(3, rows);
  m.begin_list(4, th::Type::Struct, 1);
  m.begin_list_struct();
  m.begin_list(1, th::Type::Struct, 1);
  m.begin_list_struct();
  // Offset 4 is the first byte after the leading "PAR1", where the chunk begins.
  m.field_i64(2, 4);
  m.begin_struct(3);
  m.field_i32(1, 0);
  m.field_i32(4, 0);
  m.field_i64(5, rows);
  m.field_i64(7, 10);
  m.field_i64(9, 4);
  // These two calls close the column's metadata and then its chunk, so that the field 3 which
  // follows belongs to the row group.
  m.end_struct();
  m.end_struct();
  m.field_i64(3, rows);
  m.end_struct();
  m.stop();
  std::string meta = m.bytes();
  // The chunk's 10 bytes: one page header (type, sizes 3, no values) and its 3 bytes.
  std::string parquet = "PAR1" + std::string("\x15\x00\x15\x06\x15\x06\x00\x00\x00\x00", 10) + meta;
  // Appends the footer length as four bytes, lowest first: 300 bytes would give 2C 01 00 00. A
  // reader finds the footer by going back that far from the closing "PAR1".
  for (int i = 0; i < 4; ++i) parquet.push_back(static_cast<char>(meta.size() >> (8 * i)));
  parquet += "PAR1";
  return tavlin::testing::build_zip({{"raw_data.parquet", parquet},
                             {"settings.json", "{}"},
                             {"manifest.json", R"({"format":"tavlin-project"})"}});
}

// Rows of nulls cost no memory, but a project claiming more rows than any
// table may have (or more cells than the largest sheet) is refused before
// they are read, and the loaded file stays.
TEST_F(ProjectRequests, ClaimingTooManyRowsIsRefusedBeforeDecoding) {
  Processor p = testing::loaded(make_table({"a"}, {{"1"}}));
  // The counts are 4294967296 and 1099511627776. The shift needs the 64-bit type, as a plain int
  // could hold neither.
  for (int64_t rows : {int64_t{1} << 32, int64_t{1} << 40}) {
    const std::string name = "big" + std::to_string(rows) + ".tvl";
    tavlin::testing::write_file(path(name.c_str()), claimed_rows_project(rows));
    const JsonValue too_large =
        failure("Project too large: " + std::to_string(rows) + " rows x 1 columns exceed the available memory");
    EXPECT_EQ(send(p, open(path(name.c_str()))), too_large);
    ASSERT_TRUE(p.df.has_value());
    EXPECT_EQ(p.df->orig->row_count(), 1u);
    // Quick apply reloads the same way.
    std::ofstream(path("set.json")) << R"({"sel_cols":["x"]})";
    // Despite its name, "saving_folder" carries the path of the master file. The set selects "x",
    // the project's one column, so a mismatched selection cannot be the cause of the refusal.
    EXPECT_EQ(send(p, R"({"quick_filter_apply_save":)" + JsonValue(path("set.json")).dump() + R"(,"saving_folder":)" +
                          JsonValue(path(name.c_str())).dump() + "}"),
              too_large);
  }
}

// A small project whose table member inflates to many times its size is
// refused while it is read, and the loaded file stays.
TEST_F(ProjectRequests, MemberInflatingPastAParquetFileIsRefused) {
  // A wrong checksum would be the failure had the member been inflated to its end.
  tavlin::testing::ZipEntry member{"raw_data.parquet", std::string(size_t{8} << 20, '\0')};
  member.crc = 1;
  tavlin::testing::write_file(path("forged.tvl"),
                              tavlin::testing::build_zip({{"manifest.json", R"({"format":"tavlin-project"})"},
                                                          member,
                                                          {"settings.json", "{}"}}));
  Processor p = testing::loaded(make_table({"a"}, {{"1"}, {"2"}}));
  // Set so that a state which was only partly reset would show up too, not just a lost table.
  p.df->selected_columns = {"a"};
  EXPECT_EQ(send(p, open(path("forged.tvl"))), failure("Failed to open Parquet data"));
  ASSERT_TRUE(p.df.has_value());
  EXPECT_EQ(p.df->selected_columns, std::vector<std::string>{"a"});
  EXPECT_EQ(p.df->orig->row_count(), 2u);
}

// Column names from a foreign Parquet writer with invalid bytes are made valid
// before the state takes them, so every later reply can be written.
TEST_F(ProjectRequests, InvalidColumnNamesAreMadeValid) {
  // The byte 0xFF never occurs in valid UTF-8.
  ASSERT_TRUE(tvl::save_tvl(path("names.tvl"), make_table({"a\xFF", "b"}, {{"1", "2"}}), nullptr, nullptr, "0.1.0").ok());
  Processor p;
  // Takes the raw reply, because its bytes must be checked before any parsing.
  std::string reply = p.process(open(path("names.tvl")));
  ASSERT_TRUE(text::is_valid_utf8(reply));
  JsonValue r = JsonValue::parse(reply);
  ASSERT_EQ(r["status"], "ok") << reply;
  EXPECT_EQ(r["columns"], JsonValue::parse(R"(["a\ufffd", "b"])"));
  // These replies are built from the stored state, so they would show an invalid name that had
  // been repaired only in the first reply.
  EXPECT_EQ(JsonValue::parse(p.process(R"({"get_full_preview":1})"))["status"], "ok");
  EXPECT_EQ(JsonValue::parse(p.process(R"({"selected_columns":["b"]})"))["status"], "ok");
}

}  // namespace
}  // namespace tavlin::processor
