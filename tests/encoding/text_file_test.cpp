/*
 * Checks how the bytes of a file become UTF-8 text: a byte-order mark selects UTF-8 or UTF-16, and
 * without one the bytes are kept if they are valid UTF-8 and otherwise read as Windows-1251.
 * Decoding is tested on byte strings first, then through read_text_file and TextFile on real
 * files, where errors and partial reads come in. Decoding never fails: damaged input gives
 * replacement characters or Windows-1251 text, and only file access reports errors.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "encoding/text_file.h"
#include "encoding/windows1251.h"
#include "support/zip_builder.h"

using namespace tavlin;
using namespace tavlin::encoding;

namespace {
// U+FFFD in UTF-8. It is a std::string so that the tables below can join it to literals with +.
const std::string kFFFD = "\xEF\xBF\xBD";
}

TEST(TextEncoding, Labels) {
  // Some literals are split, as in "\xBF" "a", because a hex escape takes in every hex digit that
  // follows and would swallow the letter. An incomplete mark such as EF BB does not count as one.
  struct Case {
    std::string head;
    const char* label;
  } cases[] = {
      {"\xEF\xBB\xBF" "a", "utf-8-sig"}, {"\xEF\xBB\xBF", "utf-8-sig"}, {"\xFF\xFE" "a", "utf-16"},
      {"\xFE\xFF", "utf-16"},           {"\xFF\xFE\x00\x00", "utf-16"}, {"\xEF\xBB", "utf-8"},
      {"\xFF", "utf-8"},                {"", "utf-8"},                 {"abc", "utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_label(c.head), c.label) << c.head;
}

TEST(TextEncoding, Decoding) {
  // Inputs with zero bytes are given an explicit length, since a string built from a plain literal
  // ends at the first zero. After a UTF-8 mark, bad bytes are replaced one error at a time: E2 82
  // is a valid start and counts once, while ED A0 80 counts three times. Without a mark a single
  // bad byte turns the whole text into Windows-1251, so D0 90 FF becomes three letters.
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain utf-8 unchanged", "a,b\r\nПривет", "a,b\r\nПривет"},
      {"bom removed", "\xEF\xBB\xBFid,name", "id,name"},
      {"bom then invalid byte", "\xEF\xBB\xBF" "a\xFF" "b", "a" + kFFFD + "b"},
      {"bom, truncated sequence is one error", "\xEF\xBB\xBF\xE2\x82" "A", kFFFD + "A"},
      {"bom, surrogate bytes", "\xEF\xBB\xBF\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
      {"bom, overlong", "\xEF\xBB\xBF\xC0\x80", kFFFD + kFFFD},
      {"bom, cut at end", "\xEF\xBB\xBFx\xF0\x9F\x98", "x" + kFFFD},
      {"bom, above U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"utf-16le", std::string("\xFF\xFE" "a\0\x1F\x04", 6), "aП"},
      {"utf-16be", std::string("\xFE\xFF\0a\x04\x1F", 6), "aП"},
      {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"lone lead then letter", std::string("\xFF\xFE\x3D\xD8" "a\0", 6), kFFFD + "a"},
      {"lone trail", std::string("\xFF\xFE\x00\xDE" "a\0", 6), kFFFD + "a"},
      {"lead at end", std::string("\xFF\xFE" "a\0\x3D\xD8", 6), "a" + kFFFD},
      {"odd trailing byte", std::string("\xFF\xFE" "a\0b", 5), "a" + kFFFD},
      {"lead and odd byte: one error", std::string("\xFF\xFE\x3D\xD8" "b", 5), kFFFD},
      {"second LE mark removed", std::string("\xFF\xFE\xFF\xFE" "a\0", 6), "a"},
      {"second mark switches to BE", std::string("\xFF\xFE\xFE\xFF\0a", 6), "a"},
      {"second mark switches to UTF-8", "\xFF\xFE\xEF\xBB\xBF" "ok\xFF", "ok" + kFFFD},
      {"utf-32le read as utf-16le", std::string("\xFF\xFE\0\0p\0\0\0", 8), std::string("\0p\0", 3)},
      {"not utf-8: windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"1251 specials", "\x98\x88\xB9\xA8\xFF\xC0", "\xC2\x98€№ЁяА"},
      {"valid utf-8 plus one bad byte: all 1251", "\xD0\x90\xFF", "Рђя"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_text(c.bytes), c.text) << c.what;
}

TEST(TextEncoding, Windows1251EveryByteMaps) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string out;
  append_windows1251(out, all);
  size_t i = 0, count = 0;
  while (i < out.size()) {
    char32_t cp = 0;
    unsigned char c = static_cast<unsigned char>(out[i]);
    // Two lengths above ASCII are enough, because no Windows-1251 character needs more than three
    // bytes. The euro sign, E2 82 AC, gives 2, then 0x82, then 0x20AC.
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : (c & 0x0F);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3F);
    // The input holds the bytes 0 to 255 in order, so the running count is also the byte that
    // produced this character.
    EXPECT_EQ(cp, windows1251_char(static_cast<unsigned char>(count))) << count;
    EXPECT_NE(cp, 0xFFFDu);
    i += len;
    ++count;
  }
  EXPECT_EQ(count, 256u);
  // 0x98 has no character in Windows-1251; it is passed through as U+0098 and not replaced.
  EXPECT_EQ(windows1251_char(0x98), 0x98u);
}

TEST(TextEncoding, ReadTextFile) {
  auto dir = tavlin::testing::temp_dir("read_text_file");
  // Eight bytes: the two-byte mark and three UTF-16 characters of two bytes each.
  tavlin::testing::write_file(dir + "/a.csv", std::string("\xFF\xFE" "x\0,\0y\0", 8));
  auto r = read_text_file(dir + "/a.csv");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "x,y");

  auto missing = read_text_file(dir + "/missing.csv");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "No such file or directory");
  // A chain of one means that the system's message comes alone, with no context wrapped around it.
  EXPECT_EQ(missing.error().chain().size(), 1u);
  // On Linux a directory can be opened for reading and fails only at the read, so that later error
  // has to be reported too.
  auto folder = read_text_file(dir);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message(), "Is a directory");
}

TEST(TextEncoding, RealFiles) {
  std::filesystem::path root(TAVLIN_SHARED_TESTDATA);
  // The shared files are optional, and without them the test counts as skipped, not failed.
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no shared test data";
  auto ru = read_text_file((root / "uchardet/ru-windows-1251.txt").string());
  ASSERT_TRUE(ru.ok());
  // The first 13 characters are ASCII and would look right in many encodings; the Cyrillic phrase
  // below is what proves the Windows-1251 mapping.
  EXPECT_EQ(ru->substr(0, 13), "Windows-1251\n");
  EXPECT_NE(ru->find("набор символов и кодировка"), std::string::npos);
  auto fr = read_text_file((root / "uchardet/fr-utf-16be-bom.txt").string());
  ASSERT_TRUE(fr.ok());
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(fr->rfind("UTF-16 (16-bit Unicode Transformation Format)", 0), 0u);
}

// A file is offered range by range only when its bytes (after a UTF-8
// byte-order mark) may be the text; every file still decodes whole as
// read_text_file reads it.
TEST(TextEncoding, TextFileRanges) {
  auto dir = tavlin::testing::temp_dir("text_file_ranges");
  struct Case {
    const char* what;
    std::string bytes;
    bool ranged;
    uint64_t body;
  } cases[] = {
      {"utf-8", "a,b\n1,2\n", true, 0},
      {"utf-8 byte-order mark", "\xEF\xBB\xBF" "a\n", true, 3},
      {"utf-16", std::string("\xFF\xFE" "a\0", 4), false, 0},
      {"empty", "", false, 0},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/t.csv";
    tavlin::testing::write_file(path, c.bytes);
    auto f = TextFile::open(path);
    ASSERT_TRUE(f.ok()) << c.what;
    EXPECT_EQ(f->ranged(), c.ranged) << c.what;
    // The body begins after a UTF-8 mark, so at 3 in that case. UTF-16 reports 0 because such a
    // file is not read by ranges.
    EXPECT_EQ(f->body_offset(), c.body) << c.what;
    EXPECT_EQ(f->size(), c.bytes.size()) << c.what;
    std::string buf;
    EXPECT_TRUE(f->read_range(0, c.bytes.size(), buf)) << c.what;
    // Ranges count raw file bytes from the very start, so the mark is part of what is read here.
    EXPECT_EQ(buf, c.bytes) << c.what;
    // A range that goes beyond the file is refused as a whole and is not shortened to what exists.
    EXPECT_FALSE(f->read_range(0, c.bytes.size() + 1, buf)) << c.what;  // past the end
    EXPECT_EQ(*f->decode_all(), *read_text_file(path)) << c.what;
  }
  // A file that reports no size yet has bytes is read whole.
  auto proc = TextFile::open("/proc/self/status");
  ASSERT_TRUE(proc.ok());
  EXPECT_FALSE(proc->ranged());
  EXPECT_NE(proc->decode_all()->find("Name:"), std::string::npos);
}
