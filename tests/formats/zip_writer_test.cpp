/*
 * Writes archives through ZipWriter into in-memory sinks, then checks the bytes through
 * ZipArchive, at fixed offsets of the zip records, or with Python's zipfile. Two fake sinks bring
 * on conditions that are hard to reach: an offset near 4 GiB, and a device that refuses writes. A
 * member goes through begin_member, write and end_member, or through add_member in one call, and
 * finish closes the archive. Each step returns a Status, which the tests check before they go on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "formats/zip_reader.h"
#include "formats/zip_writer.h"
#include "support/python_check.h"
#include "support/zip_builder.h"

using namespace tavlin;
using namespace tavlin::formats;

namespace {

// Zip fields are little-endian. The casts to unsigned char keep bytes from 0x80 up from
// sign-extending into the result; bytes 00 08 give 0x0800. Both at and at + 1 must lie inside s.
uint16_t le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Gives the same text on every run: x wraps modulo 2^32 by unsigned arithmetic, and the repeated
// tag around it lets the text compress well.
std::string pattern(size_t n) {
  std::string s;
  s.reserve(n);
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    s += "<row r=\"" + std::to_string(x % 100000) + "\">";
  }
  // The last tag may run past n, so the text is cut to the exact size.
  s.resize(n);
  return s;
}

// Reports a size as if `start` bytes had been written before: lets a test reach
// the 4 GiB limit without writing 4 GiB.
class FarSink final : public ByteSink {
 public:
  explicit FarSink(uint64_t start) : size_(start) {}
  Status write(std::string_view b) override {
    size_ += b.size();
    return ok_status();
  }
  // Patching overwrites bytes already counted, so the size stays as it is.
  Status write_at(uint64_t, std::string_view) override { return ok_status(); }
  uint64_t size() const override { return size_; }

 private:
  uint64_t size_;
};

class FailingSink final : public ByteSink {
 public:
  Status write(std::string_view) override { return AppError("No space left on device"); }
  Status write_at(uint64_t, std::string_view) override { return AppError("No space left on device"); }
  uint64_t size() const override { return 0; }
};

}  // namespace

TEST(ZipWriter, MembersReadBackWithTheirCrc) {
  const std::string big = pattern(3'000'000);  // several deflate buffers
  StringSink sink;
  ZipWriter zip(sink);
  ASSERT_TRUE(zip.add_member("empty.txt", "").ok());
  // The explicit length keeps the zero byte and what follows; a plain literal would end after
  // "abc".
  ASSERT_TRUE(zip.add_member("stored.bin", std::string("abc\0def", 7), ZipWriter::Method::Stored).ok());
  ASSERT_TRUE(zip.begin_member("xl/worksheets/sheet1.xml", ZipWriter::Method::Deflate, 1).ok());
  // Makes 43 writes that do not line up with round buffer sizes; substr clips the last one to
  // 59,958 bytes.
  for (size_t i = 0; i < big.size(); i += 70001) ASSERT_TRUE(zip.write(std::string_view(big).substr(i, 70001)).ok());
  ASSERT_TRUE(zip.end_member().ok());
  ASSERT_TRUE(zip.add_member("données/é.txt", "x", ZipWriter::Method::Deflate, 9).ok());
  ASSERT_TRUE(zip.finish().ok());

  auto z = ZipArchive::open_memory(sink.data());
  ASSERT_TRUE(z.ok()) << z.error().message();
  ASSERT_EQ(z->members().size(), 4u);
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {{"empty.txt", ""},
               {"stored.bin", std::string("abc\0def", 7)},
               {"xl/worksheets/sheet1.xml", big}};
  for (const auto& c : cases) {
    auto data = z->read(c.name, 1 << 30);
    ASSERT_TRUE(data.ok()) << c.name << ": " << data.error().message();
    EXPECT_EQ(*data, c.data) << c.name;
  }
  EXPECT_LT(sink.size(), big.size() / 2);  // the sheet really is deflated
  // The UTF-8 name flag is set only where the name needs it.
  EXPECT_EQ(le16(sink.data(), 6), 0);
  // Central directory entries have another signature, so the last match is the local header of the
  // last member, whose data is a single byte.
  size_t last = sink.data().rfind(std::string("PK\x03\x04", 4));
  EXPECT_EQ(le16(sink.data(), last + 6), 0x0800);

  // An independent reader: Python's zipfile checks every CRC and the UTF-8 name.
  std::string dir = tavlin::testing::temp_dir("zip_writer");
  tavlin::testing::write_file(dir + "/a.zip", sink.data());
  std::string err;
  auto out = tavlin::testing::run_python(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print('|'.join(z.namelist()))\n"
      "print(z.read('donn\\u00e9es/\\u00e9.txt').decode())\n",
      {dir + "/a.zip"}, &err);
  // A script that fails leaves text in err. Adding a failure first keeps the test failed, where a
  // bare skip would hide it.
  if (!out) {
    if (!err.empty()) ADD_FAILURE() << err;
    GTEST_SKIP() << "/usr/bin/python3 missing";
  }
  EXPECT_EQ(*out, "empty.txt|stored.bin|xl/worksheets/sheet1.xml|donn\u00e9es/\u00e9.txt\nx\n");
}

TEST(ZipWriter, EmptyArchiveIsValid) {
  StringSink sink;
  ZipWriter zip(sink);
  ASSERT_TRUE(zip.finish().ok());
  // The end record alone: a 4-byte signature and 18 bytes of counts, sizes, offset and comment
  // length, all zero without members.
  EXPECT_EQ(sink.data(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipWriter, TimesAreUtcWhateverTheTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the string getenv returned; afterwards old only
  // tells whether TZ was set.
  std::string saved = old ? old : "";
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  StringSink sink;
  {
    // 2024-03-05 22:30:10 UTC, already the 6th in Tokyo.
    ZipWriter zip(sink, 1709677810);
    ASSERT_TRUE(zip.add_member("a", "1").ok());
    ASSERT_TRUE(zip.finish().ok());
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  // The local header holds the DOS time at offset 10 and the date at 12. Seconds are stored
  // halved, so 10 becomes 5, and years count from 1980.
  uint16_t time = le16(sink.data(), 10), date = le16(sink.data(), 12);
  EXPECT_EQ(time, (22 << 11) | (30 << 5) | 5);
  EXPECT_EQ(date, ((2024 - 1980) << 9) | (3 << 5) | 5);
  // Before 1980 clamps to the first DOS date.
  StringSink early;
  ZipWriter z2(early, 0);
  ASSERT_TRUE(z2.add_member("a", "1").ok());
  ASSERT_TRUE(z2.finish().ok());
  EXPECT_EQ(le16(early.data(), 12), (0 << 9) | (1 << 5) | 1);
}

TEST(ZipWriter, PassingFourGibibytesFailsInsteadOfWrapping) {
  const std::string chunk(1 << 20, 'z');
  // Offsets: an archive already near the limit cannot take another member's data.
  {
    // Half a MiB is left below the limit, so a stored chunk of 1 MiB passes it whatever the header
    // takes.
    FarSink sink(0xFFFFFFFFull - (1 << 19));
    ZipWriter zip(sink);
    ASSERT_TRUE(zip.begin_member("a", ZipWriter::Method::Stored).ok());
    Status st = zip.write(chunk);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message().find("4 GiB"), std::string::npos);
    // Sticky: nothing later pretends to succeed.
    EXPECT_FALSE(zip.end_member().ok());
    EXPECT_FALSE(zip.finish().ok());
  }
  // The central directory itself may not start past the limit.
  {
    // The local header takes 30 bytes and the name 1, which leaves at most 9 bytes, too few for a
    // central directory entry of 46 bytes plus its name.
    FarSink sink(0xFFFFFFFFull - 40);
    ZipWriter zip(sink);
    EXPECT_TRUE(zip.add_member("a", "", ZipWriter::Method::Stored).ok());
    EXPECT_FALSE(zip.finish().ok());
  }
}

TEST(ZipWriter, SinkErrorsAreReported) {
  FailingSink sink;
  ZipWriter zip(sink);
  ASSERT_TRUE(zip.add_member("a", "small").ok());  // still buffered
  Status st = zip.finish();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "No space left on device");
}

TEST(ZipWriter, OutOfOrderUseFails) {
  StringSink sink;
  ZipWriter zip(sink);
  EXPECT_FALSE(zip.write("x").ok());
  StringSink s2;
  // A fresh writer, so that the failed write above cannot be the reason finish fails.
  ZipWriter z2(s2);
  ASSERT_TRUE(z2.begin_member("a").ok());
  EXPECT_FALSE(z2.finish().ok());
}
