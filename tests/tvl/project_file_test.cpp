/*
 * Saves tables as .tvl project files, opens them again and compares what comes back, and also
 * checks the bytes, the member layout and the error texts on the way. The table tests go through
 * round_trip, which saves under a free name, opens the result, compares the settings and hands the
 * table back. The tests of failing opens build ZIP files by hand and compare the text from
 * open_error. The tests share one temporary folder, so a path is cleared with fresh before saving
 * to it: a save to a taken name lands on a different one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/budget.h"
#include "formats/parallel_deflate.h"
#include "formats/zip_reader.h"
#include "support/zip_builder.h"
#include "table_parquet.h"
#include "tvl/project_file.h"

using namespace tavlin;
namespace tt = tavlin::testing;
using tt::manifest_ok;
using tt::parquet_of;
namespace fs = std::filesystem;

namespace {

Cell S(std::string_view s) { return Cell::string(s); }
Cell N(double x) { return Cell::real(x); }
// Integer and real cells are distinct going in, but a number column comes back as reals, so
// expected tables say N(3) where the input says I(3).
Cell I(int64_t x) { return Cell::integer(x); }
Cell B(bool b) { return Cell::boolean(b); }

// Rows may be shorter than the column list; the cells they lack are expected back as nulls.
Table make(std::vector<std::string> cols, std::vector<Row> rows) {
  return Table::from_rows(std::move(cols), rows);
}

// The static is set on the first call, so later calls in the same run get the same folder.
std::string dir() {
  static std::string d = tt::temp_dir("tvl_project");
  return d;
}

// Removing a file that is not there is no error for fs::remove, so this also works on the first
// use of a name. Without the removal a second save to the name would get a numbered one instead.
std::string fresh(const std::string& name) {
  std::string p = dir() + "/" + name;
  fs::remove(p);
  return p;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void. The
// default settings value is JSON null, which must also come back as null.
Table round_trip(const Table& t, JsonValue settings = nullptr) {
  std::string p = fresh("rt.tvl");
  auto saved = tvl::save_tvl(p, t, settings, nullptr, "0.1.0");
  EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().message());
  // The returned path must be the one asked for; a different path would mean that the name was
  // taken, and the open below would then read an older file.
  EXPECT_EQ(saved.ok() ? saved.value() : "", p);
  auto opened = tvl::open_tvl(p);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message());
  // After a failed open an empty table is returned, so the caller's comparisons still run and
  // report under their own labels.
  if (!opened) return {};
  EXPECT_EQ(opened->settings, settings);
  return std::move(opened->table);
}

// Success is reported as "ok", so a case table can hold either outcome in one string.
std::string open_error(const std::string& path) {
  auto r = tvl::open_tvl(path);
  return r.ok() ? "ok" : r.error().message();
}



}  // namespace

// A column becomes numeric when its non-null cells are numbers or numeric texts, and "nan" and
// "inf" then turn into nulls. Otherwise the cells become texts, except that a column of booleans
// without nulls stays boolean. Numbers are doubles: 9007199254740993 is 2^53 + 1, which a double
// cannot hold, so it comes back as 9007199254740992. A table without rows loses its column names
// as well.
TEST(ProjectFile, RoundTripOfCellKinds) {
  struct Case {
    const char* what;
    Table in;
    Table out;
  } cases[] = {
      {"numbers and numeric texts",
       make({"n"}, {{I(3)}, {N(2.5)}, {S(" 7 ")}, {Cell()}, {S("nan")}, {S("inf")}, {Cell::uint(9007199254740993ULL)}, {I(-4)}}),
       make({"n"}, {{N(3)}, {N(2.5)}, {N(7)}, {Cell()}, {Cell()}, {Cell()}, {N(9007199254740992.0)}, {N(-4)}})},
      {"texts with other cells",
       make({"t"}, {{S("x")}, {N(3.5)}, {N(3.0)}, {I(3)}, {B(true)}, {Cell()}, {S("")}, {N(1e16)}, {N(1.5e-7)}, {N(-0.0)},
                    {N(0.00001)}, {Cell::from_json(JsonValue::parse(R"({"a":[1,"b"]})"))}}),
       make({"t"}, {{S("x")}, {S("3.5")}, {S("3.0")}, {S("3")}, {S("true")}, {Cell()}, {S("")}, {S("1e16")}, {S("1.5e-7")},
                    {S("-0.0")}, {S("0.00001")}, {S(R"({"a":[1,"b"]})")}})},
      {"dates stay texts", make({"d"}, {{S("2024-01-05")}, {S("5.1.2024")}, {S(" ")}}),
       make({"d"}, {{S("2024-01-05")}, {S("5.1.2024")}, {S(" ")}})},
      {"booleans", make({"b"}, {{B(true)}, {B(false)}}), make({"b"}, {{B(true)}, {B(false)}})},
      {"booleans with nulls are text", make({"b"}, {{B(true)}, {Cell()}}), make({"b"}, {{S("true")}, {Cell()}})},
      {"short rows", make({"a", "b", "c"}, {{I(1), S("x"), B(true)}, {I(2)}}),
       make({"a", "b", "c"}, {{N(1), S("x"), S("true")}, {N(2), Cell(), Cell()}})},
      {"names kept as they are", make({"Ünïcode ✓", "", "a.b", "Ünïcode ✓"}, {{S("я"), S("é"), I(1), S("z")}}),
       make({"Ünïcode ✓", "", "a.b", "Ünïcode ✓"}, {{S("я"), S("é"), N(1), S("z")}})},
      {"no rows", make({"a", "b"}, {}), make({}, {})},
  };
  for (const auto& c : cases) {
    Table back = round_trip(c.in);
    // The names are compared apart from the cells, so a mismatch prints both lists; the table
    // comparison below reports only the label.
    EXPECT_EQ(back.columns, c.out.columns) << c.what;
    EXPECT_TRUE(back == c.out) << c.what;
  }
}

// Types are inferred over whole columns while the first row group is
// gathered: columns whose first values suggest another type than the one
// they get come back as that type.
TEST(ProjectFile, TypesFollowTheWholeColumn) {
  struct Case {
    const char* what;
    // Both lists are the cells of a single column from top to bottom, so they must have equal
    // lengths.
    std::vector<Cell> in, out;
  } cases[] = {
      {"nulls before numbers", {Cell(), Cell(), N(1.5), I(2)}, {Cell(), Cell(), N(1.5), N(2)}},
      {"numbers before a text", {I(1), N(2.5), Cell(), S("x")}, {S("1"), S("2.5"), Cell(), S("x")}},
      {"numeric texts before numbers", {S(" 4"), I(5), S("")}, {N(4), N(5), Cell()}},
      {"only nulls", {Cell(), Cell()}, {Cell(), Cell()}},
      {"nulls before booleans", {Cell(), B(true)}, {Cell(), S("true")}},
      {"booleans before a number", {B(false), I(1)}, {S("false"), S("1")}},
  };
  for (const auto& c : cases) {
    Table in = make({"c"}, {});
    for (const Cell& cell : c.in) in.push_row({cell});
    Table back = round_trip(in);
    std::vector<Cell> got;
    for (RowRef r : back.rows()) got.push_back(r[0]);
    EXPECT_EQ(got, c.out) << c.what;
  }
  // A text only in the second row group makes the whole column text.
  Table two = make({"n"}, {});
  // Two rows more than a row group holds, so the second group has exactly two rows: one 7, and the
  // last row, which becomes the text. The first group alone would look purely numeric.
  two.assign_rows(std::vector<Row>(tvl::kRowGroupRows + 2, Row{I(7)}));
  two.set(two.row_count() - 1, 0, S("x"));
  Table back = round_trip(two);
  // An ASSERT, because the lookups below index rows that must exist.
  ASSERT_EQ(back.row_count(), two.row_count());
  EXPECT_EQ(back.at(0, 0), S("7"));
  // Index kRowGroupRows is the first row of the second group. The integer 7 must read "7" on both
  // sides of the boundary, not "7.0".
  EXPECT_EQ(back.at(tvl::kRowGroupRows, 0), S("7"));
  EXPECT_EQ(back.at(back.row_count() - 1, 0), S("x"));
}

TEST(ProjectFile, WideAndLongTables) {
  Table wide;
  for (int i = 0; i < 300; ++i) wide.columns.push_back("c" + std::to_string(i));
  wide.assign_rows(std::vector<Row>(3, Row(std::vector<Cell>(300, S("v")))));
  Table back = round_trip(wide);
  EXPECT_EQ(back.columns, wide.columns);
  EXPECT_TRUE(back == wide);
  // Many short columns, written a run of columns at a time, stay in order.
  Table many;
  for (int i = 0; i < 25000; ++i) many.columns.push_back("m" + std::to_string(i));
  std::vector<Row> many_rows(2);
  // Odd columns hold texts and even ones numbers, and in columns divisible by 5 the second row is
  // null. Column 7 gets "t7" and "u7", column 4 gets 4 and -4, column 10 gets 10 and null.
  // Neighbours differ in type and value, so a column written out of place fails the comparison.
  for (int i = 0; i < 25000; ++i) {
    many_rows[0].push_back(i % 2 ? S("t" + std::to_string(i)) : N(i));
    many_rows[1].push_back(i % 5 == 0 ? Cell() : i % 2 ? S("u" + std::to_string(i)) : N(-i));
  }
  many.assign_rows(many_rows);
  back = round_trip(many);
  EXPECT_EQ(back.columns, many.columns);
  EXPECT_TRUE(back == many);
  // Several pages per column and a long text.
  // Plain and dictionary-encoded chunks (few distinct texts and floats, -0.0 among them).
  Table longt = make({"s", "n", "few", "fewn"}, {});
  // The nulls fall at different intervals in each column: every 7th, 5th, 11th and 13th row. Row 1
  // has 1.0 * 0.5 in "n", "ab" in "few" and -0.0 in "fewn".
  for (int i = 0; i < 120000; ++i)
    longt.push_row({i % 7 ? S("row " + std::to_string(i)) : Cell(), i % 5 ? N(i * 0.5) : Cell(),
                          i % 11 ? S(i % 3 ? "ab" : "c") : Cell(), i % 13 ? N(i % 2 ? -0.0 : 1.5) : Cell()});
  // Replaces "row 5" with a text of 3,145,728 bytes, which is larger than a whole 1 MiB page.
  longt.set(5, 0, S(std::string(3 << 20, 'q')));
  back = round_trip(longt);
  ASSERT_EQ(back.row_count(), longt.row_count());
  EXPECT_TRUE(back == longt);
  // As doubles -0.0 and 0.0 compare equal, so a lost sign has to be looked for directly. Row 1
  // holds -0.0 because 1 is odd and not a multiple of 13.
  EXPECT_TRUE(std::signbit(back.at(1, 3).as_float()));
  // Columns of few values open coded, and a coded column writes the bytes
  // its cells held plain do.
  EXPECT_TRUE(back.column(2).coded());
  EXPECT_TRUE(back.column(3).coded());
  // Starts with the same names and row count but no cells; the loop fills in each column rebuilt
  // through ColumnBuilder.
  Table coded(longt.columns, longt.row_count());
  for (size_t c = 0; c < longt.col_count(); ++c) {
    // The source columns must be plain, or the byte comparison at the end would set coded columns
    // against coded ones.
    ASSERT_FALSE(longt.column(c).coded());
    ColumnBuilder b;
    b.append(longt.column(c), longt.row_count());
    coded.put_column(c, b.finish());
  }
  // Confirms that the builder did code the column, since otherwise the comparison below would
  // prove nothing.
  ASSERT_TRUE(coded.column(2).coded());
  EXPECT_EQ(parquet_of(coded), parquet_of(longt));
}

// The data member is deflated while the Parquet bytes are produced: its stored
// bytes are those of deflating the whole Parquet file in 1 MiB blocks, here
// over several blocks and columns finishing out of order.
TEST(ProjectFile, DataMemberIsTheWholeFileDeflatedInBlocks) {
  Table t = make({"id", "text", "few", "flag"}, {});
  // The multiplication scatters the numbers so the texts do not rise in order: row 1 gives "text
  // 7919" and row 13 gives 102947 % 100003, "text 2944". The largest product, 149999 * 7919 =
  // 1,187,842,081, still fits a 32-bit int.
  for (int i = 0; i < 150000; ++i)
    t.push_row({I(i), S("text " + std::to_string(i * 7919 % 100003)), S(i % 3 ? "a" : "b"), B(i % 2 == 0)});
  std::string parquet = parquet_of(t);
  // More than 2 MiB means at least three blocks of 1 MiB, so the joins between blocks are really
  // exercised.
  ASSERT_GT(parquet.size(), size_t{2} << 20);
  auto pieces = formats::deflate_parallel(parquet, Z_DEFAULT_COMPRESSION);
  ASSERT_TRUE(pieces.ok());
  std::string expected;
  for (const auto& p : pieces.value()) expected += p.deflated;
  // The length 2 is given explicitly because the second byte is zero, and a plain C string would
  // end before it.
  expected += std::string("\x03\x00", 2);  // the final empty block

  std::string p = fresh("blocks.tvl");
  ASSERT_TRUE(tvl::save_tvl(p, t, nullptr, nullptr, "0.1.0").ok());
  std::ifstream f(p, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The first member's data follows its local header and name.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    // Reads a little-endian number from its highest byte down. The name length 16 is stored as
    // bytes 16, 0: the loop takes 0 first, then 0 << 8 | 16 = 16. The cast to unsigned char stops
    // bytes above 127 from being sign-extended into the upper bits.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(file[at + i]);
    return v;
  };
  ASSERT_EQ(file.substr(30, le(26, 2)), "raw_data.parquet");
  // The fixed part of a ZIP local header is 30 bytes, followed by the name and an extra field,
  // whose lengths stand at offsets 26 and 28. With a 16-byte name and no extra field the data
  // would start at 46.
  size_t start = 30 + le(26, 2) + le(28, 2);
  // Offsets 18, 22 and 14 are the header's compressed size, uncompressed size and CRC-32. They
  // must be filled in here even though the data is deflated while it is being produced.
  EXPECT_EQ(le(18, 4), expected.size());
  EXPECT_EQ(le(22, 4), parquet.size());
  EXPECT_EQ(le(14, 4), crc32_z(0, reinterpret_cast<const Bytef*>(parquet.data()), parquet.size()));
  // Wrapped in EXPECT_TRUE so a failure does not print megabytes of binary data. A file that ends
  // too early also fails, as compare then sees a shorter range.
  EXPECT_TRUE(file.compare(start, expected.size(), expected) == 0);
}

TEST(ProjectFile, SettingsAndManifestMembers) {
  JsonValue settings = JsonValue::parse(R"({"z":1,"a":[true,null,"x"],"n":{"k":2.5}})");
  std::string p = fresh("members.tvl");
  JsonValue source = JsonValue::parse(R"({"name":"orders.csv","type":"csv"})");
  ASSERT_TRUE(tvl::save_tvl(p, make({"a"}, {{I(1)}}), settings, source, "0.1.0").ok());
  auto zip = formats::ZipArchive::open(p);
  ASSERT_TRUE(zip.ok());
  ASSERT_EQ(zip->members().size(), 3u);
  // The order of the members is checked too, and the block test above relies on the data member
  // being first.
  EXPECT_EQ(zip->members()[0].name, "raw_data.parquet");
  EXPECT_EQ(zip->members()[1].name, "settings.json");
  EXPECT_EQ(zip->members()[2].name, "manifest.json");
  // Compared as text rather than as parsed JSON, so the two-space indentation and the order of the
  // keys count as well.
  EXPECT_EQ(zip->read("settings.json", 1 << 20).value(), settings.dump(2));
  JsonValue m = JsonValue::parse(zip->read("manifest.json", 1 << 20).value());
  std::vector<std::string> keys;
  for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
  // Sorted keys would begin with "app_version", so this list holds the manifest to its written
  // order.
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "extension", "version", "data_file", "settings_file",
                                            "created_at", "app_version", "source"}));
  EXPECT_EQ(m["format"], "tavlin-project");
  EXPECT_TRUE(m["version"].is_number_integer());
  EXPECT_EQ(m["source"], source);
  EXPECT_EQ(m["app_version"], "0.1.0");
  std::string created = m["created_at"];
  // The save is given no time, so only the shape of created_at can be checked: a UTC offset in the
  // last six characters and a T right after the ten characters of the date.
  EXPECT_EQ(created.substr(created.size() - 6), "+00:00");
  EXPECT_EQ(created[10], 'T');
  // Settings of any JSON kind come back unchanged.
  for (const char* s : {"[1,2]", "7", "\"x\"", "null", "false"}) {
    // The settings comparison happens inside round_trip; the row count only confirms that the
    // table came along.
    EXPECT_EQ(round_trip(make({"a"}, {{I(1)}}), JsonValue::parse(s)).row_count(), 1u);
  }
}

TEST(ProjectFile, TextForms) {
  struct F {
    double x;
    const char* text;
  } floats[] = {{3.0, "3.0"}, {2.5, "2.5"}, {1e16, "1e16"}, {1.5e-7, "1.5e-7"}, {0.00001, "0.00001"},
                {-0.0, "-0.0"}, {123456789012345.6, "123456789012345.6"}, {1e300, "1e300"}, {-2.5e-10, "-2.5e-10"}};
  // Whole values keep ".0" so they still read as floats. Very large and very small values switch
  // to an exponent: 123456789012345.6 is written out but 1e16 is not, and 0.00001 is written out
  // but 1.5e-7 is not.
  for (const auto& f : floats) EXPECT_EQ(tvl::json_float_text(f.x), f.text);
  struct T {
    int64_t s;
    uint32_t ns;
    const char* text;
  } times[] = {{0, 0, "1970-01-01T00:00:00+00:00"},
               {1704067200, 500000000, "2024-01-01T00:00:00.500+00:00"},
               {1704067200, 1000, "2024-01-01T00:00:00.000001+00:00"},
               {1704067200, 7, "2024-01-01T00:00:00.000000007+00:00"}};
  // The fraction is left out when zero and otherwise takes 3, 6 or 9 digits, the fewest that lose
  // nothing: 500000000 ns gives .500, 1000 ns gives .000001 and 7 ns gives .000000007.
  for (const auto& t : times) EXPECT_EQ(tvl::rfc3339_utc(t.s, t.ns), t.text);
}

TEST(ProjectFile, SaveFailures) {
  std::string p = fresh("nocols.tvl");
  auto r = tvl::save_tvl(p, Table{}, nullptr, nullptr, "0.1.0");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Failed to build Arrow RecordBatch");
  EXPECT_FALSE(fs::exists(p));  // nothing half-written is left behind
  std::string bad = dir() + "/missing-folder/x.tvl";
  // A table with a column but no rows can be saved, so this failure comes from the path alone; the
  // missing folder is not created.
  r = tvl::save_tvl(bad, make({"a"}, {}), nullptr, nullptr, "0.1.0");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "Cannot create: " + bad);
  // The folder exists but the name cannot be given.
  for (std::string named : {dir() + "/" + std::string(300, 'n') + ".tvl", dir() + "/k" + std::string(1, '\0') + ".tvl"}) {
    // The first name has 304 characters, beyond the usual limit of 255 bytes. The second contains
    // a NUL, at which a C call would stop and create "k" instead, so it must be refused and
    // reported in full.
    r = tvl::save_tvl(named, make({"a"}, {{I(1)}}), nullptr, nullptr, "0.1.0");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Cannot create: " + named);
  }
  // A taken name is never replaced.
  std::string taken = fresh("taken.tvl");
  tt::write_file(taken, "keep");
  // The next free name is expected to be taken_1.tvl, so a file of that name must not be in the
  // way.
  fs::remove(dir() + "/taken_1.tvl");
  auto saved = tvl::save_tvl(taken, make({"a"}, {{I(1)}}), nullptr, nullptr, "0.1.0");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value(), dir() + "/taken_1.tvl");
  std::ifstream in(taken);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep");
}

// The cases also fix the order of the checks: manifest, then data, then settings. Bad Parquet data
// is therefore reported even when settings.json is missing too. Member names must match exactly,
// so a manifest inside a folder does not count, while extra members, another member order and
// another version number are accepted.
TEST(ProjectFile, OpenFailures) {
  std::string pq = parquet_of(make({"a"}, {{I(1)}}));
  using tt::ZipEntry;
  struct Case {
    const char* what;
    std::vector<ZipEntry> members;
    const char* message;
  } cases[] = {
      {"no manifest and no data", {{"other.txt", "x"}}, "Missing manifest.json in .tvl file"},
      {"workbook-like", {{"[Content_Types].xml", "<x/>"}, {"xl/workbook.xml", "<w/>"}}, "Missing manifest.json in .tvl file"},
      {"manifest in a folder", {{"dir/manifest.json", manifest_ok()}}, "Missing manifest.json in .tvl file"},
      {"manifest not JSON", {{"manifest.json", "{"}}, "manifest.json is not valid JSON"},
      {"manifest with BOM", {{"manifest.json", "\xEF\xBB\xBF" + manifest_ok()}}, "manifest.json is not valid JSON"},
      {"manifest nested too deeply", {{"manifest.json", std::string(100000, '[') + std::string(100000, ']')}},
       "manifest.json is not valid JSON"},
      {"format in other case", {{"manifest.json", R"({"format":"Tavlin-Project"})"}},
       "Not a valid TavLin project: format field mismatch in manifest.json"},
      {"format missing", {{"manifest.json", R"({"version":1})"}},
       "Not a valid TavLin project: format field mismatch in manifest.json"},
      {"format not a string", {{"manifest.json", R"({"format":1})"}},
       "Not a valid TavLin project: format field mismatch in manifest.json"},
      {"manifest an array", {{"manifest.json", R"(["tavlin-project"])"}},
       "Not a valid TavLin project: format field mismatch in manifest.json"},
      {"manifest not UTF-8", {{"manifest.json", "{\"format\":\"\xFF\"}"}}, "stream did not contain valid UTF-8"},
      {"no data member", {{"manifest.json", manifest_ok()}, {"settings.json", "{}"}}, "Missing raw_data.parquet in .tvl file"},
      {"data is no Parquet", {{"manifest.json", manifest_ok()}, {"raw_data.parquet", "a,b\n1,2\n"}, {"settings.json", "{}"}},
       "Failed to open Parquet data"},
      {"bad data before missing settings", {{"manifest.json", manifest_ok()}, {"raw_data.parquet", "PAR1"}},
       "Failed to open Parquet data"},
      {"no settings", {{"manifest.json", manifest_ok()}, {"raw_data.parquet", pq}}, "Missing settings.json in .tvl file"},
      {"settings not JSON", {{"manifest.json", manifest_ok()}, {"raw_data.parquet", pq}, {"settings.json", "{'a':1}"}},
       "settings.json is not valid JSON"},
      {"settings number overflow", {{"manifest.json", manifest_ok()}, {"raw_data.parquet", pq}, {"settings.json", "1e400"}},
       "settings.json is not valid JSON"},
      {"extra members and another version",
       {{"readme.txt", "x"}, {"settings.json", "[1]"}, {"raw_data.parquet", pq},
        {"manifest.json", R"({"format":"tavlin-project","version":9,"extra":true})"}},
       "ok"},
  };
  for (const auto& c : cases) {
    std::string p = fresh("bad.tvl");
    tt::write_file(p, tt::build_zip(c.members));
    EXPECT_EQ(open_error(p), c.message) << c.what;
  }
  std::string csv = fresh("data.tvl");
  tt::write_file(csv, "a,b\n1,2\n");
  EXPECT_EQ(open_error(csv), "Not a valid .tvl file (ZIP open failed)");
  EXPECT_EQ(open_error(dir() + "/does-not-exist.tvl"), "Cannot open: " + dir() + "/does-not-exist.tvl");
  // Both strings need explicit lengths because of the NUL inside: "Cannot open: " has 13
  // characters and the path 3, which makes 16. The message must carry the whole path.
  EXPECT_EQ(open_error(std::string("a\0b", 3)), std::string("Cannot open: a\0b", 16));
}

TEST(ProjectFile, MembersInEveryCompressionMethod) {
  std::string pq = parquet_of(make({"a", "b"}, {{I(1), S("x")}, {N(2.5), Cell()}}));
  using tt::ZipMethod;
  for (ZipMethod m : {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Bzip2, ZipMethod::Lzma, ZipMethod::Zstd,
                      ZipMethod::Xz}) {
    std::string p = fresh("methods.tvl");
    tt::write_file(p, tt::build_zip({{"raw_data.parquet", pq, m},
                                               {"manifest.json", manifest_ok(), m},
                                               {"settings.json", R"({"k":"v"})", m}}));
    auto r = tvl::open_tvl(p);
    ASSERT_TRUE(r.ok()) << static_cast<int>(m) << ": " << r.error().message();
    // The integer 1 shares its column with 2.5 and comes back as the real 1.
    EXPECT_TRUE(r->table.to_rows() == (std::vector<Row>{{N(1), S("x")}, {N(2.5), Cell()}}));
    EXPECT_EQ(r->settings["k"], "v");
  }
  // A damaged member fails with the zip reader's own text.
  std::string p = fresh("crc.tvl");
  tt::ZipEntry bad{"raw_data.parquet", pq, ZipMethod::Deflate};
  // Records a false checksum over otherwise good data, so the member is found and only its
  // verification can fail.
  bad.crc = 1;
  tt::write_file(p, tt::build_zip({{"manifest.json", manifest_ok()}, bad, {"settings.json", "{}"}}));
  std::string msg = open_error(p);
  EXPECT_NE(msg, "ok");
  // A damaged member must not be reported as a missing one.
  EXPECT_EQ(msg.find("Missing"), std::string::npos);
}

// A table whose Parquet member compresses far past 100:1 (a long text
// repeated with small changes) opens again.
TEST(ProjectFile, FarCompressingTableOpensAgain) {
  Table t = make({"note"}, {});
  // The number at the end keeps the 200 texts distinct; together they hold a little over 6,000,000
  // bytes, nearly all of them the same letter.
  for (int i = 0; i < 200; ++i) t.push_row({S(std::string(30000, 'a') + std::to_string(i))});
  Table back = round_trip(t);
  EXPECT_EQ(back.columns, t.columns);
  EXPECT_TRUE(back == t);
}

// Rows past a column's stored end are nulls that are not stored: they write
// the bytes stored nulls write, also where a page ends among them.
TEST(ProjectFile, RowsPastTheStoredEndWriteAsStoredNulls) {
  // 65,536 texts of 12 bytes fill a 1 MiB page; the second page of texts
  // ends among the nulls.
  const size_t texts = 65536 + 65000, rows = texts + 20000;
  // The table has 150,536 rows but no stored cells yet; each column's stored end is set by the
  // last cell written to it below. The column "none" gets no cell at all.
  Table t({"few", "plain", "num", "flag", "late", "none"}, rows);
  // Levels bit-packed up to the nulls; a dictionary.
  for (size_t r : {0, 1, 3, 4}) t.set(r, 0, S(r % 2 ? "a" : "b"));
  // Too many texts for a dictionary: plain pages.
  for (size_t r = 0; r < texts; ++r) {
    std::string v = std::to_string(r);
    // Pads to 12 bytes: row 42 gives "t", nine zeros and "42". Parquet's plain encoding adds a
    // 4-byte length, so 65,536 texts take 65,536 * 16 = 1,048,576 bytes, exactly 1 MiB.
    t.set(r, 1, S("t" + std::string(11 - v.size(), '0') + v));
  }
  for (size_t r = 0; r < 1000; ++r) t.set(r, 2, N(static_cast<double>(r) / 4));
  // One value far below the first thousand, so this column has a long run of nulls inside its
  // stored part as well as after it.
  t.set(texts + 7, 2, N(1.5));
  for (size_t r = 0; r < 3000; ++r) t.set(r, 3, B(r % 3 == 0));
  t.set(rows - 100, 4, S("late"));
  Table padded = t;
  // Extends each column's stored part to the full row count, so the copy holds as stored cells the
  // trailing nulls that t leaves out.
  for (size_t c = 0; c < padded.col_count(); ++c) padded.column(c).resize_stored(rows);
  const std::string sparse = parquet_of(t), stored = parquet_of(padded);
  // Sizes come first because a mismatch there prints two numbers, while the byte comparison below
  // only says that something differs.
  EXPECT_EQ(sparse.size(), stored.size());
  EXPECT_TRUE(sparse == stored);
  Table back = round_trip(t);
  ASSERT_EQ(back.row_count(), rows);
  // Booleans among nulls are a text column.
  EXPECT_EQ(back.at(0, 3), S("true"));
  EXPECT_TRUE(back.at(3000, 3).is_null());
  // The flags came back as texts and would not equal the booleans in t, so the column is dropped
  // from both tables before the comparison.
  back.erase_column(3);
  t.erase_column(3);
  EXPECT_TRUE(back == t);
}

// A sheet's far corners: one cell at the top left and one at the bottom
// right, with row groups full of nulls between them.
TEST(ProjectFile, SparseTableRoundTrips) {
  // Ten rows more than one row group, so the two filled cells lie in different groups, and 62 of
  // the 64 columns hold nothing but nulls.
  const size_t rows = tvl::kRowGroupRows + 10, cols = 64;
  std::vector<std::string> names;
  for (size_t c = 0; c < cols; ++c) names.push_back("c" + std::to_string(c));
  Table t(names, rows);
  t.set(0, 0, S("first"));
  t.set(rows - 1, cols - 1, N(7));
  Table back = round_trip(t);
  ASSERT_EQ(back.row_count(), rows);
  ASSERT_EQ(back.columns, names);
  EXPECT_TRUE(back == t);
  EXPECT_EQ(back.at(0, 0), S("first"));
  EXPECT_EQ(back.at(rows - 1, cols - 1), N(7));
}

// The buffers a save builds count against the budget: a save that needs more
// than is left is refused and leaves no file.
TEST(ProjectFile, SaveBeyondTheBudgetLeavesNoFile) {
  Table t({"text"}, 0);
  for (size_t r = 0; r < 100000; ++r) t.set(r, 0, S("distinct text " + std::to_string(r)));
  const std::string folder = dir() + "/tight";
  // The folder is emptied first, so that finding it empty after the refused save means something.
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    // The limit is what is counted now plus 262,144 bytes, so only memory taken from here on can
    // exceed it. The texts alone come to about 1.9 million bytes. The limit applies to this block
    // only.
    budget::ScopedLimit limit(static_cast<uint64_t>(budget::counted_bytes()) + (256 << 10));
    // Running out of budget arrives as an exception, not as an error in the result like the
    // failures above.
    EXPECT_THROW((void)tvl::save_tvl(folder + "/t.tvl", t, nullptr, nullptr, "0.1.0"), std::bad_alloc);
  }
  // Checking the whole folder rather than one path also catches a partial file left under another
  // name.
  EXPECT_TRUE(fs::is_empty(folder));
  // The same save succeeds once the limit is gone, which shows that the budget alone caused the
  // refusal.
  EXPECT_TRUE(tvl::save_tvl(folder + "/t.tvl", t, nullptr, nullptr, "0.1.0").ok());
}
