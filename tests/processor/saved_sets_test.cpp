/*
 * Sends save, list, rename and delete requests for filter and group settings and checks both the
 * replies and the files. Each set is one .json file in Tavlin/filters or Tavlin/groups under the
 * user data folder, which the fixture points at a temporary folder before a request is sent.
 * Saving needs a loaded table; listing, renaming and deleting also work on a Processor without
 * one. Many tests end by looking at the disk again, because a refused request must leave it as it
 * was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "processor/saved_sets.h"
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

// Builds the whole reply, so an extra or missing member fails the comparison. Delete answers with
// status ok even for a file that is not there, so the message has to be checked too.
JsonValue ok_message(const std::string& message) {
  return JsonValue::parse(R"({"status":"ok","message":)" + testing::quoted(message) + "}");
}

// home_ is declared before p_, so the data folder is redirected before the Processor is built and
// put back only after it is gone. Tests that need no loaded table build an empty Processor of
// their own and share the same folder.
class SavedSets : public ::testing::Test {
 protected:
  void SetUp() override {
    p_ = testing::loaded(make_table({"name", "qty"}, {{"\"ann\"", "1"}, {"\"bob\"", "2"}}));
  }
  std::string filters() const { return home_.dir() + "/Tavlin/filters"; }
  std::string groups() const { return home_.dir() + "/Tavlin/groups"; }

  testing::ScopedDataHome home_;
  Processor p_;
};

TEST_F(SavedSets, FilterSetFileBytes) {
  // The value of save_filter_set is stored as it is, even a bare number, and a missing file_name
  // gives my_filter.
  JsonValue r = send(p_, R"({"save_filter_set":5})");
  EXPECT_EQ(keys_of(r), (std::vector<std::string>{"status", "message", "file_path"}));
  EXPECT_EQ(r["message"], "Filters are saved: my_filter.json");
  EXPECT_EQ(r["file_path"], filters() + "/my_filter.json");
  // Exact bytes: two-space indent, a fixed member order, no newline at the end. What was not set
  // still appears, as 0, null or an empty list.
  EXPECT_EQ(read_bytes(filters() + "/my_filter.json"),
            "{\n  \"header_row\": 0,\n  \"sheet_name\": null,\n  \"sel_cols\": [],\n  \"filter_sets\": 5,\n"
            "  \"new_cols\": []\n}");
  // Without the filter list member, null is stored; the second save takes the next number.
  r = send(p_, R"({"save_filter_set":null,"file_name":7})");
  // The 7 is no string, so the default name applies; my_filter.json exists already, so _1 is
  // added.
  EXPECT_EQ(r["file_path"], filters() + "/my_filter_1.json");

  // Makes the row ann,1 the header, so the selection below can name a column ann. Both settings
  // must show up in the next saved file.
  ASSERT_EQ(send(p_, R"({"header_row":1})")["status"], "ok");
  ASSERT_EQ(send(p_, R"({"selected_columns":["ann"]})")["status"], "ok");
  // Spaces around the file name are trimmed. header_row and sel_cols come from the loaded state,
  // while sheet_name and newcolumns_set come from the request, the latter stored as new_cols.
  r = send(p_, R"({"save_filter_set":[{"id":"x","column":"ann","name":"contains","value":"a, b","sort":"None"}],)"
               R"("file_name":"  Sales ","sheet_name":"Sheet 1","newcolumns_set":[{"column":"k","value":"v"}]})");
  EXPECT_EQ(r["message"], "Filters are saved: Sales.json");
  EXPECT_EQ(read_bytes(filters() + "/Sales.json"),
            "{\n"
            "  \"header_row\": 1,\n"
            "  \"sheet_name\": \"Sheet 1\",\n"
            "  \"sel_cols\": [\n    \"ann\"\n  ],\n"
            "  \"filter_sets\": [\n    {\n      \"id\": \"x\",\n      \"column\": \"ann\",\n"
            "      \"name\": \"contains\",\n      \"value\": \"a, b\",\n      \"sort\": \"None\"\n    }\n  ],\n"
            "  \"new_cols\": [\n    {\n      \"column\": \"k\",\n      \"value\": \"v\"\n    }\n  ]\n"
            "}");
  // An ending of .json is not doubled, and Sales.json is taken, so this becomes Sales_1.json. The
  // ending is matched by case: Sales.JSON below gets .json added.
  EXPECT_EQ(send(p_, R"({"save_filter_set":[],"file_name":"Sales.json"})")["message"],
            "Filters are saved: Sales_1.json");
  EXPECT_EQ(send(p_, R"({"save_filter_set":[],"file_name":"Sales.JSON"})")["message"],
            "Filters are saved: Sales.JSON.json");
  // Saving reads the state and changes nothing in it.
  EXPECT_EQ(p_.df->selected_columns, std::vector<std::string>{"ann"});
}

// The file is filled from group_settings, while the value of save_group_set is not stored: with 1
// and no settings the file holds {}. Members keep the order of the request, and an array is stored
// just like an object.
TEST_F(SavedSets, GroupSetFileBytes) {
  JsonValue r = send(p_, R"({"save_group_set":1})");
  EXPECT_EQ(r, JsonValue::parse(R"({"status":"ok","message":"Group settings are saved","file_path":)" +
                                testing::quoted(groups() + "/my_group.json") + "}"));
  EXPECT_EQ(read_bytes(groups() + "/my_group.json"), "{}");
  send(p_, R"({"save_group_set":1,"file_name":"g","group_settings":{"group_by":["name"],"total_row":true,"x":1.5}})");
  EXPECT_EQ(read_bytes(groups() + "/g.json"),
            "{\n  \"group_by\": [\n    \"name\"\n  ],\n  \"total_row\": true,\n  \"x\": 1.5\n}");
  send(p_, R"({"save_group_set":1,"file_name":"arr","group_settings":["a"]})");
  EXPECT_EQ(read_bytes(groups() + "/arr.json"), "[\n  \"a\"\n]");
}

TEST_F(SavedSets, SaveRefusals) {
  Processor empty;
  EXPECT_EQ(send(empty, R"({"save_filter_set":[]})"), failure("No master file loaded"));
  EXPECT_EQ(send(empty, R"({"save_group_set":{}})"), failure("No master file loaded"));
  for (const char* name : {R"("a/b")", R"("..\\x")", R"("/etc/passwd")", R"("a\u0000.json")"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(send(p_, std::string(R"({"save_filter_set":[],"file_name":)") + name + "}"),
              failure("File name cannot contain path separators"));
    EXPECT_EQ(send(p_, std::string(R"({"save_group_set":{},"file_name":)") + name + "}"),
              failure("File name cannot contain path separators"));
  }
  // Refused saves must not even create the data folder.
  EXPECT_FALSE(fs::exists(home_.dir() + "/Tavlin"));
  // A data folder that cannot be made: the system's text after "Error: ".
  write_bytes(home_.dir() + "/Tavlin", "a file where the folder belongs");
  EXPECT_EQ(send(p_, R"({"save_filter_set":[]})"), failure("Error: Not a directory"));
  EXPECT_EQ(send(p_, R"({"save_group_set":{}})"), failure("Error: Not a directory"));
}

TEST_F(SavedSets, Listing) {
  Processor empty;  // listing needs no loaded file
  // A missing folder gives an empty list, not an error, and listing does not create it. The value
  // of the member does not matter: null, 1 and true all list.
  EXPECT_EQ(send(empty, R"({"saved_file_list":null})"), JsonValue::parse(R"({"status":"ok","files":[]})"));
  EXPECT_EQ(send(empty, R"({"saved_group_list":1})"), JsonValue::parse(R"({"status":"ok","files":[]})"));
  EXPECT_FALSE(fs::exists(home_.dir() + "/Tavlin"));

  fs::create_directories(filters() + "/old.json");
  write_bytes(filters() + "/good.json", "{\"b\": 1,\n \"a\": [2.5]}\n");
  write_bytes(filters() + "/bad.json", "{\"a\": tru}");
  write_bytes(filters() + "/bom.json", "\xEF\xBB\xBF{}");
  write_bytes(filters() + "/latin1.json", "\"\xE9\"");
  write_bytes(filters() + "/deep.json", std::string(600, '[') + std::string(600, ']'));
  // Opening a pipe for reading normally blocks until a writer comes, and none does here, so the
  // listing cannot treat it like a plain file.
  ASSERT_EQ(mkfifo((filters() + "/pipe.json").c_str(), 0600), 0);  // must not stall the listing
  // Names the listing leaves out: the extension in another case, nothing but the extension,
  // another extension, and no dot at all.
  for (const char* skipped : {"notes.JSON", ".json", "notes.txt", "json"}) write_bytes(filters() + "/" + skipped, "{}");
  fs::create_directories(filters() + "/sub");
  write_bytes(filters() + "/sub/inner.json", "{}");

  JsonValue r = send(empty, R"({"saved_file_list":true})");
  EXPECT_EQ(keys_of(r), (std::vector<std::string>{"status", "files"}));
  // The map sorts by name, so the test does not depend on the order in which the folder is read.
  std::map<std::string, JsonValue> by_name;
  for (const JsonValue& f : r["files"]) {
    EXPECT_EQ(keys_of(f), (std::vector<std::string>{"name", "created_at", "data"}));
    EXPECT_GT(f["created_at"].get<uint64_t>(), 1600000000u);
    by_name[f["name"].get<std::string>()] = f["data"];
  }
  std::vector<std::string> names;
  for (auto& [k, v] : by_name) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{filters() + "/bad.json", filters() + "/bom.json",
                                             filters() + "/deep.json", filters() + "/good.json",
                                             filters() + "/latin1.json", filters() + "/old.json",
                                             filters() + "/pipe.json"}));
  EXPECT_EQ(by_name[filters() + "/good.json"], JsonValue::parse(R"({"b":1,"a":[2.5]})"));
  // Comparing parsed objects need not reveal member order, so the keys are checked apart: b before
  // a, as in the file.
  EXPECT_EQ(keys_of(by_name[filters() + "/good.json"]), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(by_name[filters() + "/old.json"], JsonValue::parse(R"({"error":"Is a directory"})"));
  EXPECT_EQ(by_name[filters() + "/latin1.json"], JsonValue::parse(R"({"error":"stream did not contain valid UTF-8"})"));
  // A broken literal and a leading byte order mark are both parse errors; only the position is
  // checked, not the rest of the wording.
  for (const char* f : {"/bad.json", "/bom.json"}) {
    const JsonValue& e = by_name[filters() + f];
    ASSERT_TRUE(e.is_object() && e.contains("error")) << f;
    EXPECT_NE(e["error"].get<std::string>().find("line 1, column"), std::string::npos) << e.dump();
  }
  EXPECT_EQ(by_name[filters() + "/pipe.json"], JsonValue::parse(R"({"error":"not a regular file"})"));
  EXPECT_EQ(by_name[filters() + "/deep.json"], JsonValue::parse(R"({"error":"nesting deeper than 512 levels"})"));
  EXPECT_EQ(send(empty, R"({"saved_group_list":1})"), JsonValue::parse(R"({"status":"ok","files":[]})"));
}

TEST_F(SavedSets, RenameRefusals) {
  fs::create_directories(filters());
  fs::create_directories(groups());
  const std::string a = filters() + "/a.json";
  // This file exists, so the cases that use it fail on the new name and not on the path.
  write_bytes(a, "{}");
  write_bytes(filters() + "/taken.json", "{}");
  write_bytes(groups() + "/g.json", "{}");
  // The path must lie in the folder of the kind the request names, end in .json by case and hold
  // no "..". The new name is trimmed and loses .json in any case; what is left must be more than a
  // dot, so "..json", which leaves ".", counts as empty. "g.json " comes out as the file's own
  // name, so that request succeeds and moves nothing.
  struct Case {
    std::string request;
    std::string message;
  } cases[] = {
      {R"({"rename_filter_file":5,"new_file_name":"x"})", "rename_filter_file must be a string"},
      {R"({"rename_group_file":null,"new_file_name":"x"})", "rename_group_file must be a string"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":5})", "new_file_name must be a string"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(})", "new_file_name must be a string"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":" \t "})", "File name cannot be empty"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":"x/y"})", "File name cannot contain path separators"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":"x\\y"})", "File name cannot contain path separators"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":"x\u0000y"})",
       "File name cannot contain path separators"},
      {R"({"rename_filter_file":)" + testing::quoted(groups() + "/g.json") + R"(,"new_file_name":"x"})",
       "Wrong path, check the folder."},
      {R"({"rename_filter_file":)" + testing::quoted(filters() + "/../filters/a.json") + R"(,"new_file_name":"x"})",
       "Wrong path, check the folder."},
      {R"({"rename_filter_file":)" + testing::quoted(filters() + "/a.txt") + R"(,"new_file_name":"x"})",
       "Wrong path, check the folder."},
      {R"({"rename_filter_file":)" + testing::quoted(filters() + "/a.JSON") + R"(,"new_file_name":"x"})",
       "Wrong path, check the folder."},
      {R"({"rename_filter_file":"a.json","new_file_name":"x"})", "Wrong path, check the folder."},
      {R"({"rename_filter_file":"/data/old-filters-backup/a.json","new_file_name":"x"})",
       "Wrong path, check the folder."},
      {R"({"rename_filter_file":)" + testing::quoted(filters() + "/missing.json") + R"(,"new_file_name":"x"})",
       "file is not found"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":".json"})", "File name cannot be empty"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":"  .JSON"})", "File name cannot be empty"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":"..json"})", "File name cannot be empty"},
      {R"({"rename_filter_file":)" + testing::quoted(a) + R"(,"new_file_name":"taken"})", "A filter with that name already exists"},
      {R"({"rename_group_file":)" + testing::quoted(groups() + "/g.json") + R"(,"new_file_name":"g.json "})",
       "renamed successfully"},
  };
  Processor empty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    JsonValue r = send(empty, c.request);
    if (c.message == "renamed successfully") {
      EXPECT_EQ(r["status"], "ok");
      EXPECT_EQ(r["file_path"], groups() + "/g.json");
    } else {
      EXPECT_EQ(r, failure(c.message));
    }
  }
  EXPECT_EQ(read_bytes(a), "{}");
  // Written only after the loop, to check that the message for a taken name says group here, where
  // the table above has filter.
  write_bytes(groups() + "/h.json", "{}");
  EXPECT_EQ(send(empty, R"({"rename_group_file":)" + testing::quoted(groups() + "/g.json") + R"(,"new_file_name":"h"})"),
            failure("A group with that name already exists"));
}

TEST_F(SavedSets, RenameMovesTheFile) {
  fs::create_directories(filters());
  write_bytes(filters() + "/a.json", "{\"k\":1}");
  Processor empty;
  // Each step renames what the step before left, so their order is fixed. Names are trimmed, lose
  // .json in any case, then get .json: " Q1 .json" becomes "Q1 .json" and keeps its inner space,
  // while "Q1 " becomes "Q1.json". x.y keeps its dot, because only .json is cut.
  struct Case {
    const char* from;
    const char* new_name;
    const char* to;
  } steps[] = {
      {"a.json", "Budget.JSON", "Budget.json"},
      {"Budget.json", " Q1 .json", "Q1 .json"},
      {"Q1 .json", "Q1 .JSON", "Q1 .json"},  // the same name: nothing to do
      {"Q1 .json", "Q1 ", "Q1.json"},         // trimmed before the cut
      {"Q1.json", "x.y", "x.y.json"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.new_name);
    JsonValue r = send(empty, R"({"rename_filter_file":)" + testing::quoted(filters() + "/" + s.from) +
                                  R"(,"new_file_name":)" + testing::quoted(s.new_name) + "}");
    EXPECT_EQ(keys_of(r), (std::vector<std::string>{"status", "message", "file_path"}));
    EXPECT_EQ(r["message"], "renamed successfully");
    EXPECT_EQ(r["file_path"], filters() + "/" + s.to);
    EXPECT_EQ(read_bytes(filters() + "/" + s.to), "{\"k\":1}");
  }
  // One file at the end shows that no step left its source behind.
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(filters())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"x.y.json"});
}

TEST_F(SavedSets, Delete) {
  fs::create_directories(filters());
  fs::create_directories(groups() + "/old.json");
  write_bytes(filters() + "/a.json", "{}");
  const std::string outside = home_.dir() + "/precious.json";
  write_bytes(outside, "keep");
  // Two links inside the set folder, one to a file outside it and one to a path that does not
  // exist. Both must be refused, though following the second would make it look like a missing
  // file.
  ASSERT_EQ(symlink(outside.c_str(), (filters() + "/link.json").c_str()), 0);
  ASSERT_EQ(symlink((home_.dir() + "/nowhere").c_str(), (filters() + "/dangling.json").c_str()), 0);
  Processor empty;
  auto del = [&](const char* key, const std::string& path) {
    return send(empty, std::string("{\"") + key + "\":" + testing::quoted(path) + "}");
  };
  EXPECT_EQ(send(empty, R"({"delete_filter_file":1})"), failure("delete_filter_file must be a string"));
  EXPECT_EQ(send(empty, R"({"delete_group_file":[]})"), failure("delete_group_file must be a string"));
  EXPECT_EQ(del("delete_filter_file", groups() + "/x.json"), failure("Wrong path, check the folder."));
  EXPECT_EQ(del("delete_filter_file", filters() + "/a.txt"), failure("Wrong path, check the folder."));
  EXPECT_EQ(del("delete_filter_file", filters() + "/../precious.json"), failure("Wrong path, check the folder."));
  // Deleting what is not there gets status ok, so repeating a delete is no error, as the second
  // try on a.json shows.
  EXPECT_EQ(del("delete_filter_file", filters() + "/missing.json"), ok_message("file is not found"));
  EXPECT_EQ(del("delete_filter_file", filters() + "/a.json"), ok_message("deleted successfully"));
  EXPECT_FALSE(fs::exists(filters() + "/a.json"));
  EXPECT_EQ(del("delete_filter_file", filters() + "/a.json"), ok_message("file is not found"));
  // Links are refused whatever they point at; the link and its target stay.
  EXPECT_EQ(del("delete_filter_file", filters() + "/link.json"), failure("Wrong path, check the folder."));
  EXPECT_EQ(del("delete_filter_file", filters() + "/dangling.json"), failure("Wrong path, check the folder."));
  EXPECT_EQ(read_bytes(outside), "keep");
  // is_symlink looks at the link itself, so it holds for the dangling one too, where exists would
  // say false.
  EXPECT_TRUE(fs::is_symlink(filters() + "/link.json"));
  EXPECT_TRUE(fs::is_symlink(filters() + "/dangling.json"));
  EXPECT_EQ(del("delete_group_file", groups() + "/old.json"), failure("Could not delete: Is a directory"));
  EXPECT_TRUE(fs::is_directory(groups() + "/old.json"));
  // A NUL cuts nothing short: k itself is never touched.
  write_bytes(filters() + "/k", "keep");
  // The path ends in .json, but a call that takes a C string would stop at the NUL and see only k.
  // The NUL is added as a std::string because a plain literal would be cut at that point.
  EXPECT_EQ(del("delete_filter_file", filters() + "/k" + std::string(1, '\0') + ".json"),
            ok_message("file is not found"));
  EXPECT_EQ(read_bytes(filters() + "/k"), "keep");
}

// Only a set file directly in its own set folder, once resolved, is renamed or
// deleted: not through a folder link planted in it, nor in a look-alike folder.
TEST_F(SavedSets, RenameAndDeleteStayInTheSetFolder) {
  fs::create_directories(filters());
  fs::create_directories(groups());
  // Lies outside the data folder's Tavlin and holds a folder that is also called filters, so a
  // check of the folder's name alone would accept the file in it.
  const std::string outside = home_.dir() + "/elsewhere";
  fs::create_directories(outside + "/filters");
  write_bytes(outside + "/precious.json", "keep");
  write_bytes(outside + "/filters/precious.json", "keep");
  // sub/precious.json now reads like a path under filters but resolves to elsewhere/precious.json.
  ASSERT_EQ(symlink(outside.c_str(), (filters() + "/sub").c_str()), 0);
  write_bytes(filters() + "/in.json", "{}");
  fs::create_directories(filters() + "/nested");
  write_bytes(filters() + "/nested/deep.json", "{}");
  // The last path resolves to in.json in the right folder and is refused all the same, like the
  // other paths with ".." in these tests.
  const std::string paths[] = {
      filters() + "/sub/precious.json",       // a folder link inside the set folder
      outside + "/filters/precious.json",     // any folder named like the set folder
      filters() + "/nested/deep.json",        // not directly in the set folder
      groups() + "/../filters/in.json",
  };
  Processor empty;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(send(empty, R"({"delete_filter_file":)" + testing::quoted(path) + "}"),
              failure("Wrong path, check the folder."));
    EXPECT_EQ(send(empty, R"({"rename_filter_file":)" + testing::quoted(path) + R"(,"new_file_name":"moved"})"),
              failure("Wrong path, check the folder."));
  }
  EXPECT_EQ(read_bytes(outside + "/precious.json"), "keep");
  EXPECT_EQ(read_bytes(outside + "/filters/precious.json"), "keep");
  EXPECT_EQ(read_bytes(filters() + "/nested/deep.json"), "{}");
  EXPECT_FALSE(fs::exists(outside + "/moved.json"));
  // The same folder reached by another spelling is still the set folder.
  EXPECT_EQ(send(empty, R"({"rename_filter_file":)" + testing::quoted(filters() + "/./in.json") +
                            R"(,"new_file_name":"out"})")["status"],
            "ok");
  // Works on the file renamed just above; the doubled slash still means the same folder.
  EXPECT_EQ(send(empty, R"({"delete_filter_file":)" + testing::quoted(filters() + "//out.json") + "}"),
            ok_message("deleted successfully"));
  // Without a set folder yet, its own path names nothing and others are refused.
  fs::remove_all(groups());
  EXPECT_EQ(send(empty, R"({"delete_group_file":)" + testing::quoted(groups() + "/g.json") + "}"),
            ok_message("file is not found"));
  EXPECT_EQ(send(empty, R"({"delete_group_file":)" + testing::quoted(outside + "/groups/g.json") + "}"),
            failure("Wrong path, check the folder."));
}

// Each request works on what the one before left: the set saved as one is listed under its full
// path, renamed to uno, deleted under the new path, and the list is empty again. The group set
// lies in its own folder and does not appear among the filters.
TEST_F(SavedSets, SaveListRenameDeleteRoundTrip) {
  send(p_, R"({"save_filter_set":[],"file_name":"one"})");
  send(p_, R"({"save_group_set":1,"file_name":"two","group_settings":{"group_by":[]}})");
  JsonValue list = send(p_, R"({"saved_file_list":1})");
  ASSERT_EQ(list["files"].size(), 1u);
  EXPECT_EQ(list["files"][0]["name"], filters() + "/one.json");
  EXPECT_EQ(list["files"][0]["data"]["sel_cols"], JsonValue::array());
  JsonValue groups_list = send(p_, R"({"saved_group_list":1})");
  ASSERT_EQ(groups_list["files"].size(), 1u);
  EXPECT_EQ(groups_list["files"][0]["data"], JsonValue::parse(R"({"group_by":[]})"));
  JsonValue r = send(p_, R"({"rename_filter_file":)" + testing::quoted(filters() + "/one.json") + R"(,"new_file_name":"uno"})");
  EXPECT_EQ(r["file_path"], filters() + "/uno.json");
  EXPECT_EQ(send(p_, R"({"delete_filter_file":)" + testing::quoted(filters() + "/uno.json") + "}"),
            ok_message("deleted successfully"));
  EXPECT_EQ(send(p_, R"({"saved_file_list":1})")["files"], JsonValue::array());
}

TEST(FileCreatedTimestamp, MissingFilesGiveZero) {
  EXPECT_EQ(file_created_timestamp("/nonexistent/x.json"), 0u);
  // The length 6 keeps the NUL and the x in the string. Cut at the NUL, the path would be /tmp,
  // which exists and would give a real time instead of 0.
  EXPECT_EQ(file_created_timestamp(std::string("/tmp\0x", 6)), 0u);
}

}  // namespace
}  // namespace tavlin::processor
