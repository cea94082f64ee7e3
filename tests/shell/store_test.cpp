/*
 * Tests JSON stores kept as files in one folder. A StoreRegistry checks a name, loads it to an id
 * and turns the id into a Store; changes stay in memory until save() writes them, and reload()
 * goes back to the file. The fixture gives each test an empty temporary folder, and a second
 * registry on it shows what really reached the disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/plugins/store.h"
#include "shell/plugins/store_plugin.h"

using namespace tavlin;
using shell::Store;
using shell::StoreRegistry;
namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavlin-store-" + std::to_string(::getpid()));
    // Process ids get reused, so a folder left by an interrupted run could otherwise be loaded as
    // existing stores.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Gives an empty string when the file cannot be opened.
  std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(StoreTest, NamesStayInsideTheFolder) {
  struct Case {
    const char* name;
    const char* clean;  // nullptr: refused
  } cases[] = {
      {"settings.json", "settings.json"}, {"sub/x.json", "sub/x.json"},
      {"./a.json", "a.json"},             {"a//b.json", "a/b.json"},
      {"", nullptr},                      {"/etc/passwd", nullptr},
      {"../x.json", nullptr},             {"a/../../x.json", nullptr},
      {"a/..", nullptr},                  {".", nullptr},
  };
  // Accepted names come back normalized, so "a//b.json" gives "a/b.json". "a/.." and "." are
  // refused although they don't climb out, since they name the folder itself.
  for (const auto& c : cases) {
    auto r = StoreRegistry::checked_name(c.name);
    if (c.clean) {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(r->generic_string(), c.clean);
    } else {
      EXPECT_FALSE(r) << c.name;
    }
  }
  // The explicit length keeps the NUL in the name; without it the view would end after "a" and
  // test an ordinary name.
  EXPECT_FALSE(StoreRegistry::checked_name(std::string_view("a\0b", 3)));
}

TEST_F(StoreTest, OneStorePerFileAndSavedOnlyOnSave) {
  StoreRegistry reg(dir_);
  auto id = reg.load("settings.json", nullptr);
  ASSERT_TRUE(id);
  // Another spelling of the same file gives the same id, so two stores can't overwrite each
  // other's saves.
  EXPECT_EQ(reg.load("./settings.json", nullptr).value(), *id);
  EXPECT_EQ(reg.find("settings.json"), *id);
  EXPECT_EQ(reg.find("other.json"), std::nullopt);
  Store* s = reg.store(*id);
  ASSERT_TRUE(s);
  s->set("ui", {{"dark_mode", true}});
  s->set("settings", {{"language", "ko"}});
  EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
  ASSERT_TRUE(s->save());
  // Keys keep the order they were set in: "ui" stays before "settings", which sorting would swap.
  EXPECT_EQ(read(dir_ / "settings.json"),
            "{\n  \"ui\": {\n    \"dark_mode\": true\n  },\n  \"settings\": {\n    \"language\": \"ko\"\n  }\n}");
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename(), "settings.json") << "no temporary file is left";

  StoreRegistry again(dir_);
  Store* t = again.store(again.load("settings.json", nullptr).value());
  EXPECT_EQ(t->keys(), JsonValue::array({"ui", "settings"}));
  EXPECT_EQ(*t->get("settings"), JsonValue({{"language", "ko"}}));
  EXPECT_EQ(t->entries()[0], JsonValue::array({"ui", {{"dark_mode", true}}}));
  EXPECT_EQ(t->length(), 2u);
  // erase() tells whether the key was there, hence true and then false. The removal is not saved,
  // so the reload below brings "ui" back.
  EXPECT_TRUE(t->erase("ui"));
  EXPECT_FALSE(t->erase("ui"));
  EXPECT_FALSE(t->has("ui"));
  ASSERT_TRUE(t->reload());
  EXPECT_TRUE(t->has("ui"));
}

TEST_F(StoreTest, DefaultsClearAndReset) {
  StoreRegistry reg(dir_);
  // first.json doesn't exist yet, so the store starts from these values. clear() drops them along
  // with "x", while reset() restores them without "x".
  const JsonValue defaults = {{"ui", {{"quick_mode", false}}}};
  Store* s = reg.store(reg.load("first.json", defaults).value());
  EXPECT_EQ(s->data(), defaults);
  s->set("x", 1);
  s->clear();
  EXPECT_EQ(s->length(), 0u);
  s->reset();
  EXPECT_EQ(s->data(), defaults);
  EXPECT_FALSE(reg.load("bad.json", JsonValue::array()));
}

TEST_F(StoreTest, DamagedFilesAreRefusedAndKept) {
  fs::create_directories(dir_);
  // A cut-off object, two valid documents that are not objects, and an object followed by stray
  // text.
  for (const char* text : {"{\"ui\": ", "[1, 2]", "\"text\"", "{\"a\": 1} x"}) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(dir_ / "settings.json", std::ios::trunc) << text;
    StoreRegistry reg(dir_);
    EXPECT_FALSE(reg.load("settings.json", nullptr)) << text;
    EXPECT_EQ(read(dir_ / "settings.json"), text);
  }
  // 100,000 open brackets could exhaust the stack of a parser that recurses per level; the load
  // has to fail normally instead.
  std::string deep(100000, '[');
  std::ofstream(dir_ / "deep.json", std::ios::trunc) << "{\"a\":" << deep;
  StoreRegistry reg(dir_);
  EXPECT_FALSE(reg.load("deep.json", nullptr));

  // A store whose file went bad keeps its values when reloading fails.
  Store* s = reg.store(reg.load("good.json", nullptr).value());
  s->set("k", "v");
  ASSERT_TRUE(s->save());
  std::ofstream(dir_ / "good.json", std::ios::trunc) << "{";
  EXPECT_FALSE(s->reload());
  EXPECT_EQ(*s->get("k"), "v");
}

// Only the last path component is compared, as the folders above it depend on the user's
// environment.
TEST(StoreFolder, IsTheDataFolderOfTheIdentifier) {
  EXPECT_EQ(shell::app_data_folder("com.kest.tavlin").filename(), "com.kest.tavlin");
}

}  // namespace
