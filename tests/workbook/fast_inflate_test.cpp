// The fast inflater must give the zip reader's bytes, and never succeed where
// the zip reader fails.
#include "workbook/fast_inflate.h"

#include <gtest/gtest.h>

#include "formats/zip_reader.h"
#include "support/zip_builder.h"

using namespace tavlin;
using namespace tavlin::testing;

namespace {

// The member through the fast inflater: its bytes, "refused" when it would
// not take the member, or "failed" when reading stopped.
std::string fast_read(const std::string& path, const std::string& member, uint64_t max_bytes = UINT64_MAX) {
  auto f = workbook::FastInflate::open(path, member, max_bytes);
  if (!f) return "refused";
  std::string out;
  for (;;) {
    std::string_view chunk;
    if (!f->next(chunk)) return "failed";
    if (chunk.empty()) return out;
    out.append(chunk);
  }
}

std::string rows_xml(size_t n) {
  std::string s;
  for (size_t i = 1; i <= n; ++i)
    s += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 10007) +
         "</v></c></row>";
  return s;
}

}  // namespace

TEST(FastInflate, GivesTheZipReadersBytesOrStands) {
  const std::string big = rows_xml(60000);  // several output blocks
  struct Case {
    const char* what;
    ZipEntry entry;
    bool taken;  // read whole by the fast inflater
  } cases[] = {
      {"deflated", {"m.xml", big}, true},
      {"deflated, empty", {"m.xml", ""}, true},
      {"stored", {"m.xml", big, ZipMethod::Stored}, false},
      {"other method", {"m.xml", big, ZipMethod::Bzip2}, false},
      {"wrong checksum", {"m.xml", big, ZipMethod::Deflate, 0x12345678u}, false},
      {"declared shorter", {"m.xml", big, ZipMethod::Deflate, std::nullopt, 1000u}, false},
      {"declared longer", {"m.xml", big, ZipMethod::Deflate, std::nullopt, static_cast<uint32_t>(big.size() + 1)}, false},
      {"encrypted", {"m.xml", big, ZipMethod::Deflate, std::nullopt, std::nullopt, true}, false},
      {"expands too far", {"m.xml", std::string(size_t{8} << 20, '\0')}, false},
  };
  const std::string dir = temp_dir("fast_inflate");
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir + "/case" + std::to_string(++n) + ".zip";
    write_file(path, build_zip({{"first.xml", "<a/>"}, c.entry, {"last.xml", "<b/>"}}));
    auto zip = formats::ZipArchive::open(path);
    ASSERT_TRUE(zip.ok()) << c.what;
    auto expected = zip->read("m.xml", UINT64_MAX);
    const std::string got = fast_read(path, "m.xml");
    if (c.taken) {
      ASSERT_TRUE(expected.ok()) << c.what;
      EXPECT_TRUE(got == *expected) << c.what;
    } else {
      EXPECT_TRUE(got == "refused" || got == "failed") << c.what;
    }
  }
  // A member that is not there, or given twice, or larger than the caller allows.
  const std::string twice = dir + "/twice.zip";
  write_file(twice, build_zip({{"m.xml", big}, {"m.xml", "<b/>"}}));
  EXPECT_EQ(fast_read(twice, "m.xml"), "refused");
  EXPECT_EQ(fast_read(twice, "missing.xml"), "refused");
  const std::string one = dir + "/one.zip";
  write_file(one, build_zip({{"m.xml", big}}));
  EXPECT_EQ(fast_read(one, "m.xml", big.size() - 1), "refused");
  EXPECT_EQ(fast_read(one, "m.xml", big.size()).size(), big.size());
  EXPECT_EQ(fast_read(dir + "/no such file.zip", "m.xml"), "refused");
}
