/*
 * Builds archives in memory with build_zip and reads them back through ZipArchive in three ways:
 * read() gives a whole member, stream() gives it in chunks, and read_whole() can show the bytes to
 * a callback as they come. An entry can declare a false checksum or size, or be marked encrypted,
 * to test the refusals. read() and stream() also refuse members that expand too far, while
 * read_whole() goes by the declared size and the cap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "formats/zip_reader.h"
#include "support/zip_builder.h"

using namespace tavlin;
using namespace tavlin::formats;
using tavlin::testing::build_zip;
using tavlin::testing::ZipEntry;
using tavlin::testing::ZipMethod;

namespace {

// Text shaped like sheet cells, so that it compresses about as real sheets do. The cut to n bytes
// may fall inside a tag; nothing here parses it.
std::string sample_text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7) + "</v></c>";
  s.resize(n);
  return s;
}

// For archives that must open. Tests where opening may fail, or is itself checked, call
// open_memory directly.
ZipArchive open_bytes(const std::string& bytes) {
  auto z = ZipArchive::open_memory(bytes);
  EXPECT_TRUE(z.ok()) << (z.ok() ? "" : z.error().message());
  return std::move(z).value();
}

}  // namespace

TEST(ZipReader, ReadsEveryMethod) {
  const std::string data = sample_text(300000);
  for (ZipMethod m : {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma, ZipMethod::Zstd,
                      ZipMethod::Xz}) {
    SCOPED_TRACE(static_cast<int>(m));
    // The small member in front moves the tested one away from the start of the archive.
    auto z = open_bytes(build_zip({{"a.txt", "small", ZipMethod::Stored}, {"xl/worksheets/sheet1.xml", data, m}}));
    ASSERT_EQ(z.members().size(), 2u);
    EXPECT_EQ(z.members()[1].name, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(z.members()[1].size, data.size());
    auto whole = z.read("xl/worksheets/sheet1.xml", 1 << 20);
    ASSERT_TRUE(whole.ok()) << whole.error().message();
    EXPECT_EQ(*whole, data);

    auto s = z.stream("xl/worksheets/sheet1.xml", 1 << 20);
    ASSERT_TRUE(s.ok()) << s.error().message();
    std::string streamed;
    // Far smaller than the 300,000 bytes of data, so the stream has to carry its state across many
    // reads.
    char buf[1000];
    for (;;) {
      auto n = (*s)->read(buf, sizeof buf);
      ASSERT_TRUE(n.ok()) << n.error().message();
      // A read of zero bytes marks the end of the member; errors come back through the result
      // instead.
      if (*n == 0) break;
      streamed.append(buf, *n);
    }
    EXPECT_EQ(streamed, data);
    EXPECT_EQ(*z.read("a.txt", 100), "small");
  }
}

TEST(ZipReader, OpensFromPathAndFindsExactNames) {
  auto dir = tavlin::testing::temp_dir("zip_path");
  tavlin::testing::write_file(dir + "/t.zip",
                              build_zip({{"xl/workbook.xml", "<w/>"}, {"XL/Workbook.xml", "<upper/>"}}));
  auto z = ZipArchive::open(dir + "/t.zip");
  ASSERT_TRUE(z.ok()) << z.error().message();
  // The two names differ only in case, so a search that ignored case could return the wrong
  // member.
  EXPECT_EQ(*z->read("XL/Workbook.xml", 100), "<upper/>");
  // A leading slash is not stripped from the name asked for.
  EXPECT_EQ(z->find("/xl/workbook.xml"), nullptr);
  auto missing = z->read("xl/other.xml", 100);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "Zip member not found: xl/other.xml");
}

TEST(ZipReader, RefusesBadMembers) {
  const std::string data = sample_text(5000);
  struct Case {
    const char* what;
    // After the method come the false checksum, the false size and the encrypted mark. The data is
    // 5,000 bytes, so a declared 100 is too small and 6,000 too large.
    ZipEntry entry;
  } cases[] = {
      {"bad crc stored", {"m", data, ZipMethod::Stored, 0x12345678u}},
      {"bad crc deflate", {"m", data, ZipMethod::Deflate, 0x12345678u}},
      {"bad crc zstd", {"m", data, ZipMethod::Zstd, 0x12345678u}},
      {"expands past declared size", {"m", data, ZipMethod::Deflate, std::nullopt, 100u}},
      {"xz past declared size", {"m", data, ZipMethod::Xz, std::nullopt, 100u}},
      {"bzip2 past declared size", {"m", data, ZipMethod::Bzip2, std::nullopt, 100u}},
      {"shorter than declared", {"m", data, ZipMethod::Zstd, std::nullopt, 6000u}},
      {"encrypted", {"m", data, ZipMethod::Stored, std::nullopt, std::nullopt, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto z = ZipArchive::open_memory(build_zip({c.entry}));
    if (!z.ok()) continue;  // refusing the whole archive is fine too
    auto r = z->read("m", 1 << 20);
    EXPECT_FALSE(r.ok());
  }
}

TEST(ZipReader, CapsMemberSize) {
  const std::string data(1 << 20, 'x');  // compresses to almost nothing
  auto z = open_bytes(build_zip({{"big", data, ZipMethod::Zstd}}));
  auto r = z.read("big", 1000);
  ASSERT_FALSE(r.ok());
  // The message tells a member over the cap from a damaged one.
  EXPECT_NE(r.error().message().find("too large"), std::string::npos);
  // A declared size that lies low cannot get past the cap either.
  auto lying = open_bytes(build_zip({{"big", data, ZipMethod::Zstd, std::nullopt, 10u}}));
  // The declared 10 bytes pass the cap of 1,000, but the data expands to 1 MiB, so the refusal
  // cannot rest on comparing the declared size with the cap.
  EXPECT_FALSE(lying.read("big", 1000).ok());
}

TEST(ZipReader, RejectsWhatIsNotAZip) {
  const std::string good = build_zip({{"a", sample_text(4000)}, {"b", "bbb"}});
  const std::string cases[] = {
      "",
      "plain text renamed to xlsx\n",
      good.substr(0, good.size() / 2),    // truncated: no central directory
      good.substr(0, good.size() - 10),   // truncated end record
  };
  for (const auto& bytes : cases) EXPECT_FALSE(ZipArchive::open_memory(bytes).ok()) << bytes.size();
  auto dir = tavlin::testing::temp_dir("zip_missing");
  EXPECT_FALSE(ZipArchive::open(dir + "/nope.zip").ok());
}

TEST(ZipReader, DamagedDataFailsCleanly) {
  std::string bytes = build_zip({{"m", sample_text(20000), ZipMethod::Deflate}});
  // Flip bytes inside the compressed data (local header is 30 + 1 bytes).
  for (size_t i = 40; i < 60; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  auto z = ZipArchive::open_memory(bytes);
  // The directory at the end is untouched, so the archive still opens and the damage shows only
  // when the member is read.
  ASSERT_TRUE(z.ok());
  EXPECT_FALSE(z->read("m", 1 << 20).ok());
}

TEST(ZipReader, RefusesMembersThatExpandTooFar) {
  // Zeros inflate about 1000:1 in deflate and far more in the other codecs.
  const std::string zeros(6u << 20, '\0');
  for (ZipMethod m : {ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma, ZipMethod::Zstd, ZipMethod::Xz}) {
    SCOPED_TRACE(static_cast<int>(m));
    auto z = open_bytes(build_zip({{"m", zeros, m}}));
    // The cap of 4 GiB is far above the 6 MiB of data, so it is the expansion that gets refused,
    // and the message says "damaged" and not "too large".
    auto r = z.read("m", uint64_t{1} << 32);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message().find("damaged"), std::string::npos) << r.error().message();
    // Streaming stops the same way, before the whole member was delivered.
    auto s = z.stream("m", uint64_t{1} << 32);
    ASSERT_TRUE(s.ok());
    bool failed = false;
    while (!failed) {
      auto chunk = (*s)->next();
      // An error sets failed and ends the loop; an empty chunk is the normal end and would leave
      // it false.
      if (!chunk) failed = true;
      else if (chunk->empty()) break;
    }
    EXPECT_TRUE(failed);
    // Only part of the zeros had been delivered when the stream stopped.
    EXPECT_LT((*s)->position(), zeros.size());
  }
  // Small members may expand freely; large ones that compress like real sheets read.
  auto small = open_bytes(build_zip({{"m", std::string(3u << 20, '\0')}}));
  // 3 MiB of zeros pass where 6 MiB do not, so the ratio alone does not decide.
  EXPECT_TRUE(small.read("m", uint64_t{1} << 32).ok());
  const std::string sheet = sample_text((6u << 20) + 1234);
  for (ZipMethod m : {ZipMethod::Deflate, ZipMethod::Zstd, ZipMethod::Bzip2}) {
    auto z = open_bytes(build_zip({{"m", sheet, m}}));
    auto r = z.read("m", uint64_t{1} << 32);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->size(), sheet.size());
  }
}

namespace {

// The "ok:" in front keeps the content of a member from being taken for an error message, so both
// outcomes compare as one text.
std::string read_message(const Result<std::string>& r) { return r.ok() ? "ok:" + *r : r.error().message(); }

}  // namespace

// Reading a member whole in one pass gives what read() gives, from a file or
// from memory, for every method and for damaged members alike.
TEST(ZipReader, ReadWholeAgreesWithRead) {
  const std::string data = sample_text(300000);
  const std::string other = sample_text(1000);
  auto dir = tavlin::testing::temp_dir("zip_whole");
  struct Case {
    const char* what;
    ZipEntry entry;
    uint64_t cap;
  } cases[] = {
      {"deflate", {"m", data, ZipMethod::Deflate}, 1 << 20},
      {"stored", {"m", data, ZipMethod::Stored}, 1 << 20},
      {"zstd", {"m", data, ZipMethod::Zstd}, 1 << 20},
      {"empty deflate", {"m", "", ZipMethod::Deflate}, 1 << 20},
      {"bad crc deflate", {"m", data, ZipMethod::Deflate, 0x12345678u}, 1 << 20},
      {"expands past declared size", {"m", data, ZipMethod::Deflate, std::nullopt, 100u}, 1 << 20},
      {"shorter than declared", {"m", data, ZipMethod::Deflate, std::nullopt, 300001u}, 1 << 20},
      {"encrypted", {"m", data, ZipMethod::Deflate, std::nullopt, std::nullopt, true}, 1 << 20},
      {"past the cap", {"m", data, ZipMethod::Deflate}, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The tested member lies between two others, so that a wrong offset or reading past its end
    // would show.
    const std::string bytes = build_zip({{"a", other, ZipMethod::Deflate}, c.entry, {"z", "zz", ZipMethod::Stored}});
    tavlin::testing::write_file(dir + "/t.zip", bytes);
    auto in_file = ZipArchive::open(dir + "/t.zip");
    auto in_memory = ZipArchive::open_memory(bytes);
    ASSERT_EQ(in_file.ok(), in_memory.ok());
    // An archive may be refused on opening, as long as file and memory agree on that.
    if (!in_file.ok()) continue;
    // The result of read() is the reference, so read_whole() must match it in error messages as
    // well as in content.
    const std::string expected = read_message(in_memory->read("m", c.cap));
    EXPECT_EQ(read_message(in_file->read_whole("m", c.cap)), expected);
    EXPECT_EQ(read_message(in_memory->read_whole("m", c.cap)), expected);
    // Read after "m", which may just have failed: one refused member leaves the others readable.
    // This one is exactly 1,000 bytes, so under the smallest cap it also shows that a member of
    // just that size is accepted.
    EXPECT_EQ(read_message(in_file->read_whole("a", c.cap)), "ok:" + other);
    EXPECT_EQ(read_message(in_file->read_whole("missing", c.cap)), "Zip member not found: missing");
  }
}

// A member read whole is bounded by its declared size and the cap, so one
// that expands far past the stream's limit (a project's long repeated
// texts) still reads.
TEST(ZipReader, ReadWholeTakesFarExpandingMembers) {
  std::string data;
  // Long runs of one letter compress very well; the number after each run keeps the data from
  // being a single repeated byte.
  for (int i = 0; data.size() < (6u << 20); ++i) data += std::string(30000, 'a') + std::to_string(i);
  auto z = open_bytes(build_zip({{"m", data, ZipMethod::Deflate}}));
  // The same member is refused here by the limit on expansion, which shows that the data really
  // goes past it.
  EXPECT_FALSE(z.read("m", uint64_t{1} << 32).ok());
  auto whole = z.read_whole("m", uint64_t{1} << 32);
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  EXPECT_EQ(*whole, data);
}

// The caller sees a member read whole as it is inflated, from its first
// kilobytes on, and its refusal ends the inflating there.
TEST(ZipReader, ReadWholeShowsTheBytesAsTheyComeAndStopsAtARefusal) {
  const std::string data(size_t{16} << 20, '\0');
  for (ZipMethod m : {ZipMethod::Deflate, ZipMethod::Stored}) {
    SCOPED_TRACE(static_cast<int>(m));
    const std::string path = tavlin::testing::temp_dir("zip_inspect") + "/m.zip";
    tavlin::testing::write_file(path, build_zip({{"m", data, m}}));
    auto opened = ZipArchive::open(path);
    ASSERT_TRUE(opened.ok());
    const ZipArchive& z = *opened;
    size_t calls = 0, largest = 0;
    // The callback's error ends the read and comes back as its result.
    auto refused = z.read_whole("m", uint64_t{1} << 32, [&](std::string_view so_far) -> Status {
      ++calls;
      largest = std::max(largest, so_far.size());
      return AppError("not what was expected");
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "not what was expected");
    EXPECT_EQ(calls, 1u);
    EXPECT_GT(largest, 0u);
    // At most 1 MiB of the 16 MiB had been read when the callback was first asked, so a refusal
    // saves most of the work.
    EXPECT_LE(largest, size_t{1} << 20);

    std::vector<size_t> sizes;
    auto whole = z.read_whole("m", uint64_t{1} << 32, [&](std::string_view so_far) -> Status {
      // so_far holds everything read up to now, not just the latest part. That is why the sizes
      // never go down and the last one is the full size.
      sizes.push_back(so_far.size());
      return ok_status();
    });
    ASSERT_TRUE(whole.ok()) << whole.error().message();
    EXPECT_EQ(*whole, data);
    // More than two calls show that the bytes were passed on along the way and not only at the
    // end.
    ASSERT_GT(sizes.size(), 2u);
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_EQ(sizes.back(), data.size());
  }
}
