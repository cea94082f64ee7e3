#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/budget.h"
#include "formats/parquet_metadata.h"
#include "formats/parquet_prefix.h"
#include "formats/thrift_compact.h"
#include "support/zip_builder.h"
#include "table_parquet.h"
#include "tvl/project_file.h"

using namespace tavlin;
namespace fs = std::filesystem;
namespace tt = tavlin::testing;
using tt::manifest_ok;
using tt::parquet_of;
using formats::parquet::PrefixCheck;
using Verdict = PrefixCheck::Verdict;

namespace {

// Feeds ever longer prefixes, `step` bytes more each time, the whole last;
// gives the verdict and the prefix size it was reached at.
std::pair<Verdict, size_t> follow(std::string_view bytes, size_t step, uint64_t declared) {
  PrefixCheck check(declared);
  for (size_t n = std::min(step, bytes.size());; n = std::min(n + step, bytes.size())) {
    Verdict v = check.check(bytes.substr(0, n));
    if (v != Verdict::Possible || n == bytes.size()) return {v, n};
  }
}

std::string page_header(int32_t type, int32_t size, int32_t values) {
  formats::thrift::Writer w;
  w.field_i32(1, type);
  w.field_i32(2, size);
  w.field_i32(3, size);
  w.begin_struct(type == 2 ? 7 : 5);
  w.field_i32(1, values);
  w.field_i32(2, 0);
  w.end_struct();
  w.stop();
  return w.bytes();
}

}  // namespace

// Files of every writer pass at every cut: ours (with texts, numbers,
// booleans, nulls and long names) and the foreign fixtures (dictionary
// pages, v2 pages, several row groups, every codec).
TEST(ParquetPrefix, EveryWritersFilesPassAtEveryCut) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(std::string(TAVLIN_TESTDATA) + "/parquet"))
    if (entry.path().extension() == ".parquet") files.emplace_back(entry.path().filename(), tt::read_file(entry.path()));
  Table t;
  t.columns = {"n", std::string(5000, 'c'), "b", "empty"};
  for (int i = 0; i < 3000; ++i)
    t.push_row({Cell::real(i * 0.5), Cell::string(std::string(i % 40, 'x') + std::to_string(i)),
                      Cell::boolean(i % 3 == 0)});
  files.emplace_back("ours", parquet_of(t));
  Table no_rows;
  no_rows.columns = {"a"};
  files.emplace_back("ours without rows", parquet_of(no_rows));
  ASSERT_GE(files.size(), 8u);
  for (const auto& [name, bytes] : files)
    for (size_t step : {size_t{1}, size_t{7}, size_t{4096}, bytes.size()}) {
      auto [verdict, at] = follow(bytes, step, bytes.size());
      EXPECT_EQ(verdict, Verdict::Possible) << name << " step " << step << " at " << at;
    }
}

// Bytes that cannot be a Parquet file of their size are refused within the
// first kilobytes, whatever their size.
TEST(ParquetPrefix, ForgedBytesAreRefusedEarly) {
  const std::string zeros(size_t{1} << 20, '\0');
  std::string text;
  while (text.size() < zeros.size()) text += "id,name\n1,pipe\n";
  std::string tiny_structs = "PAR1";
  while (tiny_structs.size() < zeros.size()) tiny_structs += std::string("\x15\x02\x00", 3);
  std::string values = "PAR1";
  for (uint64_t i = 0; i <= formats::parquet::kMostCells / INT32_MAX + 1; ++i) values += page_header(0, 0, INT32_MAX);
  values.resize(zeros.size(), '\0');
  struct Case {
    const char* what;
    std::string bytes;
    Verdict verdict;
  } cases[] = {
      {"zeros", zeros, Verdict::NotParquet},
      {"text", text, Verdict::NotParquet},
      {"magic then zeros", "PAR1" + zeros, Verdict::NotParquet},
      {"magic then text", "PAR1" + text, Verdict::NotParquet},
      {"a page past the end", "PAR1" + page_header(0, 8 << 20, 10) + zeros, Verdict::NotParquet},
      {"structures without pages", tiny_structs, Verdict::NotParquet},
      {"pages of more values than memory holds", values, Verdict::TooLarge},
      {"shorter than the magic and footer", "PAR1PAR1", Verdict::NotParquet},
  };
  for (const auto& c : cases) {
    auto [verdict, at] = follow(c.bytes, 4096, c.bytes.size());
    EXPECT_EQ(verdict, c.verdict) << c.what;
    EXPECT_LE(at, 64u << 10) << c.what;
  }
  // Once refused, it stays refused.
  PrefixCheck check(zeros.size());
  EXPECT_EQ(check.check(zeros.substr(0, 100)), Verdict::NotParquet);
  EXPECT_EQ(check.check("PAR1"), Verdict::NotParquet);
  EXPECT_EQ(check.why(), "not a Parquet file");
}

// A small project whose table member inflates to many times its size is
// refused with the Parquet reader's own failure, before the member's end:
// with a wrong checksum, that is the failure too.
TEST(ParquetPrefix, ProjectWhoseTableInflatesFarIsRefusedEarly) {
  const std::string dir = tt::temp_dir("tvl_prefix");
  const std::string zeros(size_t{8} << 20, '\0');
  for (const std::string& data : {zeros, "PAR1" + zeros})
    for (std::optional<uint32_t> crc : {std::optional<uint32_t>(), std::optional<uint32_t>(1)}) {
      const std::string path = dir + "/forged.tvl";
      tt::ZipEntry member{"raw_data.parquet", data};
      member.crc = crc;
      tt::write_file(path, tt::build_zip({{"manifest.json", manifest_ok()}, member, {"settings.json", "{}"}}));
      EXPECT_LT(fs::file_size(path), data.size() / 500);
      auto opened = tvl::open_tvl(path);
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().message(), "Failed to open Parquet data") << data.substr(0, 4) << crc.has_value();
    }
  // A real table with a wrong checksum still fails as damaged data.
  Table t;
  t.columns = {"a"};
  t.assign_rows({{Cell::real(1)}});
  tt::ZipEntry member{"raw_data.parquet", parquet_of(t)};
  member.crc = 1;
  tt::write_file(dir + "/crc.tvl", tt::build_zip({{"manifest.json", manifest_ok()}, member, {"settings.json", "{}"}}));
  auto opened = tvl::open_tvl(dir + "/crc.tvl");
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().message(), "Failed to open Parquet data");
}
