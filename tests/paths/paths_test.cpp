/*
 * Checks the path helpers against plain strings and against real files in temporary folders. The
 * first tests cover splitting, joining and comparing paths as text. The later ones cover picking
 * free file names, the thin layer over system calls with its errno values, and the data folder
 * taken from the environment. Some tests change process-wide state, the working directory or
 * environment variables, and put it back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "paths/data_dir.h"
#include "paths/fs_gate.h"
#include "paths/output_names.h"
#include "paths/path_parts.h"
#include "support/zip_builder.h"

using namespace tavlin;
using tavlin::testing::temp_dir;

namespace {

// Brackets keep an empty part apart from a missing one: the extension of "notes." prints as "<>"
// and that of "notes" as "none".
std::string opt(const std::optional<std::string_view>& v) { return v ? "<" + std::string(*v) + ">" : "none"; }
std::string opt(const std::optional<std::string>& v) { return v ? "<" + *v + ">" : "none"; }

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// Its one byte lets a later test see whether the file was truncated.
void touch(const std::string& p) { std::ofstream(p) << "x"; }

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // The old value is copied before setenv runs, because the pointer from getenv may not stay valid
  // after a change. A null value removes the variable.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  // An empty old_ means the variable did not exist, so it is removed again instead of being left
  // as an empty text.
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Not copied: the name must outlive the object, which holds for the literals passed here.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

// A leading dot starts no extension, so ".json" is all stem, but "..json" splits at its second
// dot. Trailing slashes and "." parts are dropped, while a doubled slash inside the parent stays:
// "a//b/./c.txt" has the parent "a//b". A last part of ".." has no name but still has a parent.
TEST(PathParts, ByteStringRules) {
  struct Case {
    const char* path;
    const char* name;
    const char* stem;
    const char* ext;
    const char* parent;
  } cases[] = {
      {"/d/report.csv", "<report.csv>", "<report>", "<csv>", "</d>"},
      {"/d/a.b.json", "<a.b.json>", "<a.b>", "<json>", "</d>"},
      {"report.final.csv", "<report.final.csv>", "<report.final>", "<csv>", "<>"},
      {".json", "<.json>", "<.json>", "none", "<>"},
      {"/d/.hidden", "<.hidden>", "<.hidden>", "none", "</d>"},
      {"notes", "<notes>", "<notes>", "none", "<>"},
      {"notes.", "<notes.>", "<notes>", "<>", "<>"},
      {"..json", "<..json>", "<.>", "<json>", "<>"},
      {"/d/sub/", "<sub>", "<sub>", "none", "</d>"},
      {"a//b/./c.txt", "<c.txt>", "<c>", "<txt>", "<a//b>"},
      {"/a", "<a>", "<a>", "none", "</>"},
      {"/", "none", "none", "none", "none"},
      {"", "none", "none", "none", "none"},
      {"/d/..", "none", "none", "none", "</d>"},
      {".", "none", "none", "none", "<>"},
      {"./x.csv", "<x.csv>", "<x>", "<csv>", "<.>"},
  };
  for (const auto& c : cases) {
    // Names the path in a failure message, since the four checks run for many paths.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(opt(paths::file_name(c.path)), c.name);
    EXPECT_EQ(opt(paths::file_stem(c.path)), c.stem);
    EXPECT_EQ(opt(paths::extension(c.path)), c.ext);
    EXPECT_EQ(opt(paths::parent(c.path)), c.parent);
  }
}

TEST(PathParts, JoinTextAndEquality) {
  EXPECT_EQ(paths::join("", "x.csv"), "x.csv");
  EXPECT_EQ(paths::join("/d", "x.csv"), "/d/x.csv");
  EXPECT_EQ(paths::join("/d/", "x.csv"), "/d/x.csv");
  // An absolute second part replaces the first instead of being appended.
  EXPECT_EQ(paths::join("/d", "/abs/x.csv"), "/abs/x.csv");
  EXPECT_EQ(paths::join(".", "x"), "./x");
  // Comparison goes by parts: doubled slashes, "." and a trailing slash do not matter, but the
  // leading slash and letter case do.
  EXPECT_TRUE(paths::same_path("/d//a/./b.json", "/d/a/b.json"));
  EXPECT_TRUE(paths::same_path("d/b.json/", "d/b.json"));
  EXPECT_FALSE(paths::same_path("/d/b.json", "d/b.json"));
  EXPECT_FALSE(paths::same_path("/d/B.json", "/d/b.json"));
  EXPECT_EQ(paths::path_text("/d/\xC3\xA9.csv"), "/d/\xC3\xA9.csv");
  // The byte FF never occurs in UTF-8, so the strict form returns an empty text; the lossy form
  // puts U+FFFD in its place.
  EXPECT_EQ(paths::path_text("/d/\xFF.csv"), "");
  EXPECT_EQ(paths::path_text_lossy("/d/\xFF.csv"), "/d/\xEF\xBF\xBD.csv");
  EXPECT_EQ(paths::extension_lower("out.CSV"), "csv");
  // Lowering goes beyond ASCII: Ä becomes ä.
  EXPECT_EQ(paths::extension_lower("out.\xC3\x84X"), "\xC3\xA4x");
  EXPECT_EQ(paths::extension_lower("out.\xFF"), "");
  EXPECT_EQ(paths::extension_lower("out"), "");
}

TEST(OutputNames, FirstFreeNumberedName) {
  std::string d = temp_dir("paths_free");
  for (const char* f : {"report.csv", "report_1.csv", "report_3.csv", "a.b.json", "notes", "notes.", ".json"})
    touch(d + "/" + f);
  mkdir((d + "/folder.csv").c_str(), 0777);
  struct Case {
    std::string path, expect;
  } cases[] = {
      {d + "/report.csv", d + "/report_2.csv"},
      {d + "/free.csv", d + "/free.csv"},
      {d + "/a.b.json", d + "/a.b_1.json"},
      {d + "/notes", d + "/notes_1"},
      {d + "/notes.", d + "/notes_1"},
      {d + "/.json", d + "/.json_1"},
      {d + "/folder.csv", d + "/folder_1.csv"},  // a folder takes the name too
  };
  for (const auto& c : cases) EXPECT_EQ(paths::rename_if_exists(c.path), c.expect);
  // A path without a folder part stays without one.
  std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(d.c_str()), 0);
  // EXPECT rather than ASSERT, so that a failure here still reaches the chdir back; the working
  // directory is shared with later tests.
  EXPECT_EQ(paths::rename_if_exists("report.csv"), "report_2.csv");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  // A dangling link counts as free for the test, but the name is taken.
  ASSERT_EQ(symlink((d + "/nowhere").c_str(), (d + "/link.csv").c_str()), 0);
  EXPECT_EQ(paths::rename_if_exists(d + "/link.csv"), d + "/link.csv");
  EXPECT_TRUE(paths::name_taken(d + "/link.csv"));
  EXPECT_EQ(paths::numbered_variant(d + "/link.csv", 7), d + "/link_7.csv");
  // The root has neither a name nor a parent, so "file" and "." stand in for them.
  EXPECT_EQ(paths::numbered_variant("/", 1), "./file_1");
}

TEST(FsGate, PathsWithNulNeverReachTheSystem) {
  std::string d = temp_dir("paths_nul");
  touch(d + "/keep");
  // A C string ends at the NUL, so a system call given this text would act on "keep", which
  // exists. The NUL is added as a one-character string because a literal would be cut off there.
  std::string nul = d + "/keep" + std::string(1, '\0') + ".json";
  EXPECT_EQ(paths::sys::unlink_path(nul), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(paths::path_exists(d + "/keep"));
  EXPECT_FALSE(paths::path_exists(nul));
  EXPECT_EQ(paths::sys::open_path(nul, O_WRONLY | O_CREAT | O_TRUNC, 0666), -1);
  EXPECT_EQ(paths::sys::rename_no_replace(d + "/keep", nul), -1);
  EXPECT_EQ(paths::sys::make_dirs(nul, 0777), -1);
  EXPECT_FALSE(paths::sys::list_dir(nul).has_value());
  // Reading "x" back shows that the open with O_TRUNC above did not empty the file.
  std::ifstream f(d + "/keep");
  std::string content;
  f >> content;
  EXPECT_EQ(content, "x");
  // The free-name loop ends for such a path instead of spinning.
  EXPECT_EQ(paths::rename_if_exists(nul), nul);
}

TEST(FsGate, RenameNeverReplaces) {
  std::string d = temp_dir("paths_rename");
  touch(d + "/a");
  touch(d + "/b");
  EXPECT_EQ(paths::sys::rename_no_replace(d + "/a", d + "/b"), -1);
  EXPECT_EQ(errno, EEXIST);
  // The target of the link does not exist, but the link itself occupies the name and must not be
  // replaced either.
  ASSERT_EQ(symlink((d + "/nowhere").c_str(), (d + "/dangling").c_str()), 0);
  EXPECT_EQ(paths::sys::rename_no_replace(d + "/a", d + "/dangling"), -1);
  EXPECT_EQ(paths::sys::rename_no_replace(d + "/a", d + "/c"), 0);
  EXPECT_TRUE(paths::path_exists(d + "/c"));
  EXPECT_FALSE(paths::path_exists(d + "/a"));
  // Missing parents are created, and doubled or trailing slashes are accepted. Repeating the call
  // on an existing folder succeeds as well.
  EXPECT_EQ(paths::sys::make_dirs(d + "/x/y//z/", 0777), 0);
  EXPECT_EQ(paths::sys::make_dirs(d + "/x/y", 0777), 0);
  EXPECT_EQ(paths::sys::make_dirs(d + "/c/y", 0777), -1);  // c is a file
  EXPECT_EQ(paths::sys::error_text(ENOENT), "No such file or directory");
}

TEST(FsGate, SyncDir) {
  std::string d = temp_dir("paths_sync");
  touch(d + "/f");
  EXPECT_EQ(paths::sys::sync_dir(d), 0);
  EXPECT_EQ(paths::sys::sync_dir(d + "/missing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(paths::sys::sync_dir(d + "/f"), -1);  // a file is no folder
  EXPECT_EQ(errno, ENOTDIR);
  // Cut at the NUL, this path would be the existing folder d and the call would succeed.
  EXPECT_EQ(paths::sys::sync_dir(d + std::string(1, '\0')), -1);
  EXPECT_EQ(errno, EINVAL);
}

// Each block restores the variables before the next one starts. A result remembered from the first
// block would fail the later ones.
TEST(DataDir, FollowsTheEnvironmentOnEachCall) {
  {
    EnvVar xdg("XDG_DATA_HOME", "/tmp/xdg-one");
    EXPECT_EQ(paths::get_app_data_dir(), "/tmp/xdg-one/Tavlin");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", "relative/dir");  // not absolute: ignored
    EnvVar home("HOME", "/home/someone");
    EXPECT_EQ(paths::get_app_data_dir(), "/home/someone/.local/share/Tavlin");
  }
  {
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    EnvVar home("HOME", "/h/");
    EXPECT_EQ(paths::get_app_data_dir(), "/h/.local/share/Tavlin");
  }
}

// White space is trimmed first, then ".json" is added unless the name already ends in it, in lower
// case: "Sales.JSON" becomes "Sales.JSON.json". A name that is absent or blank falls back to the
// default.
TEST(DataDir, SetFileNames) {
  struct Case {
    std::optional<std::string> name;
    const char* def;
    const char* expect;
  } cases[] = {
      {"Sales", "my_filter", "Sales.json"},
      {"  Sales.json \t", "my_filter", "Sales.json"},
      {"Sales.JSON", "my_filter", "Sales.JSON.json"},
      {std::nullopt, "my_group", "my_group.json"},
      {"\xE2\x80\x83 ", "my_group", "my_group.json"},  // Unicode white space only
      {".json", "my_filter", ".json"},
  };
  for (const auto& c : cases) EXPECT_EQ(paths::normalize_json_name(c.name, c.def), c.expect);

  std::string d = temp_dir("paths_sets");
  // Points the data folder at a fresh temporary folder, so the numbering below does not depend on
  // the user's files.
  EnvVar xdg("XDG_DATA_HOME", d.c_str());
  std::string first = paths::save_filter_file_path(std::string("  "));
  EXPECT_EQ(first, d + "/Tavlin/filters/my_filter.json");
  struct stat st;
  ASSERT_EQ(stat((d + "/Tavlin/filters").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Asking for the path creates the folder, but the test makes the file itself. With the name now
  // taken, the next request for the default gets _1.
  touch(first);
  EXPECT_EQ(paths::save_filter_file_path(std::nullopt), d + "/Tavlin/filters/my_filter_1.json");
  EXPECT_EQ(paths::save_group_file_path(std::string("g")), d + "/Tavlin/groups/g.json");
}
