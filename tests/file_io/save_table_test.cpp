/*
 * Saves tables as delimited text and as Excel workbooks, then checks what reached the disk: exact
 * bytes, the names left in the folder, and the error text when a save is refused. Saves through
 * table::save_table run the whole path from extension to final name, while a few tests call the
 * writers directly with an in-memory sink to choose the slice size or compare whole outputs.
 * Workbooks are checked three ways: as raw sheet XML from the zip, through the project's own
 * reader, and through openpyxl when Python has it. Some tests change state of the whole process,
 * namely the locale, the file size limit with its signal handler, or the memory budget, and put it
 * back before asserting on the results, because a failed ASSERT returns at once and would leave it
 * changed for later tests.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/budget.h"
#include "base/number_text.h"
#include "file_io/delimited_writer.h"
#include "file_io/output_file.h"
#include "file_io/save_table.h"
#include "file_io/xlsx_writer.h"
#include "formats/byte_sink.h"
#include "formats/zip_reader.h"
#include "support/python_check.h"
#include "support/zip_builder.h"
#include "workbook/workbook.h"

using namespace tavlin;
using tavlin::testing::temp_dir;

namespace {

// Binary mode keeps line ends as they were written. A file that cannot be opened gives an empty
// string, so a comparison with expected text then fails.
std::string read_bytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Directory iteration has no fixed order, hence the sort. Hidden names are listed too, so a
// temporary left behind by a save shows up in these lists.
std::vector<std::string> dir_names(const std::string& d) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(d)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

Cell S(std::string_view s) { return Cell::string(s); }

// Holds one example of each thing the text formats must get right: a delimiter, a quote and a line
// end inside a field, a tab that matters only in tab-separated output, an empty column name, null
// beside an empty string, the largest 64-bit unsigned value, and a JSON array saved as its text.
Table sample() {
  Table t;
  t.columns = {"id", "text, with comma", "q\"uote", ""};
  t.assign_rows({
      {Cell::uint(1), S("  leading spaces"), Cell::real(3.0), Cell()},
      {Cell::integer(-5), S("line\nbreak"), Cell::boolean(true), S("")},
      {Cell::real(0.30000000000000004), S("cr\rhere"), Cell::boolean(false), S("tab\there")},
      {Cell::uint(18446744073709551615ull), Cell::from_json(JsonValue::parse(R"([1,"a"])")), S("x\"y"), S("7")},
  });
  return t;
}

}  // namespace

TEST(SaveDelimited, ExactBytes) {
  std::string d = temp_dir("save_delim");
  // The extension is matched without regard to case, yet the path that comes back keeps the case
  // it was given.
  auto csv = table::save_table(sample(), d + "/out.CSV");
  ASSERT_TRUE(csv.ok()) << csv.error().message();
  EXPECT_EQ(*csv, d + "/out.CSV");
  // A field is quoted only when it holds the delimiter, a quote, CR or LF, and inner quotes are
  // doubled. Leading spaces alone do not cause quoting, so "  leading spaces" stays bare. Null and
  // the empty string both become an empty field, and 3.0 is written as 3.
  EXPECT_EQ(read_bytes(*csv),
            "id,\"text, with comma\",\"q\"\"uote\",\n"
            "1,  leading spaces,3,\n"
            "-5,\"line\nbreak\",true,\n"
            "0.30000000000000004,\"cr\rhere\",false,tab\there\n"
            "18446744073709551615,\"[1,\"\"a\"\"]\",\"x\"\"y\",7\n");
  auto tsv = table::save_table(sample(), d + "/out.tsv");
  ASSERT_TRUE(tsv.ok());
  // With a tab as the delimiter the quoting moves: "text, with comma" is now bare and "tab\there"
  // is quoted. The JSON array stays quoted because of the quotes inside it, not its comma.
  EXPECT_EQ(read_bytes(*tsv),
            "id\ttext, with comma\t\"q\"\"uote\"\t\n"
            "1\t  leading spaces\t3\t\n"
            "-5\t\"line\nbreak\"\ttrue\t\n"
            "0.30000000000000004\t\"cr\rhere\"\tfalse\t\"tab\there\"\n"
            "18446744073709551615\t\"[1,\"\"a\"\"]\"\t\"x\"\"y\"\t7\n");
  auto txt = table::save_table(sample(), d + "/out.txt");
  ASSERT_TRUE(txt.ok());
  EXPECT_EQ(read_bytes(*txt), read_bytes(*tsv));
}

// A record whose only field is empty is written as "" because a bare line end would look like a
// blank line rather than a record. With two columns the delimiter already marks the record, so the
// fields stay bare. A table without columns still writes one "" line for its names.
TEST(SaveDelimited, EmptyRecordsAndShapes) {
  std::string d = temp_dir("save_shapes");
  struct Case {
    Table t;
    const char* file;
    const char* bytes;
  } cases[] = {
      {Table::from_rows({"a"}, {{Cell()}, {S("")}}), "one.csv", "a\n\"\"\n\"\"\n"},
      {Table::from_rows({"a", "b"}, {{Cell(), Cell()}}), "two.csv", "a,b\n,\n"},
      {Table::from_rows({"a", "b"}, {{Cell(), Cell()}}), "two.tsv", "a\tb\n\t\n"},
      {Table::from_rows({"a", "b"}, {}), "names.csv", "a,b\n"},
      {Table::from_rows({}, {}), "nothing.csv", "\"\"\n"},
      {Table::from_rows({"a", "b"}, {{S("x")}}), "short.csv", "a,b\nx,\n"},  // a short row reads as nulls
      {Table::from_rows({"\xC3\xA9"}, {{S("\xD0\x96")}}), "utf8.csv", "\xC3\xA9\n\xD0\x96\n"},  // no BOM
  };
  for (auto& c : cases) {
    auto r = table::save_table(c.t, d + "/" + c.file);
    ASSERT_TRUE(r.ok()) << c.file << ": " << r.error().message();
    EXPECT_EQ(read_bytes(*r), c.bytes) << c.file;
  }
}

// Rows are written in slices on several threads: whatever the row count
// (none, one, at and around a slice's edge, several uneven slices), the text
// is every record in row order.
TEST(SaveDelimited, ManyRowsKeepTheirOrder) {
  std::string d = temp_dir("save_many");
  // 8192 is the slice edge under test; the last count, 24593, gives three full slices and a
  // remainder of 17 rows.
  for (size_t rows : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{8193}, size_t{3 * 8192 + 17}}) {
    Table t;
    t.columns = {"n", "s", "x"};
    std::string expected = "n,s,x\n";
    for (size_t i = 0; i < rows; ++i) {
      // Every third text holds a quote and so needs quoting, which makes the records uneven in
      // length. Row 6 is expected as 6,"q""6",1.5 while row 5 is 5,r5, with nothing after the last
      // comma, since multiples of 5 have a null in the third column.
      std::string s = i % 3 ? "r" + std::to_string(i) : "q\"" + std::to_string(i);
      t.push_row({Cell::uint(i), S(s), i % 5 ? Cell::real(static_cast<double>(i) / 4) : Cell()});
      expected += std::to_string(i) + "," + (i % 3 ? s : "\"q\"\"" + std::to_string(i) + "\"") + ",";
      if (i % 5) expected += num::format_float(static_cast<double>(i) / 4);
      expected += "\n";
    }
    auto r = table::save_table(t, d + "/rows" + std::to_string(rows) + ".csv");
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(read_bytes(*r), expected) << rows;
  }
}

// Floats are written with the shortest text that reads back as the same
// value, as everywhere else: decimals with few digits, values at the edges of
// that form and arbitrary bit patterns.
TEST(SaveDelimited, FloatTextIsTheShortestRoundTrip) {
  std::vector<double> xs = {0.1, 0.2, 0.30000000000000004, 12.36, -47.84, 346.08, 1e-7, 1.5e-7, 0.05, 1e15,
                            999999999999999.9, 1125899906842623.5, 1125899906842624.0, 4503599627370497.0,
                            9007199254740993.0, 1e16, 1e300, 5e-324, 2.2250738585072014e-308, 123456.789012345678,
                            0.1 + 0.7, 1.0 / 3, 2.0 / 3, 100.0, 1234567890.12345678, 0.000001, 0.00000123456789};
  // A fixed nonzero seed gives the same values on each run, so a failure can be repeated. Zero
  // would not work as a seed: shifts and XORs of zero stay zero.
  uint64_t r = 88172645463325252ull;
  auto next = [&] { return r ^= r << 13, r ^= r >> 7, r ^= r << 17; };
  for (int i = 0; i < 100000; ++i) {
    // Makes decimals with 0 to 10 digits after the point by dividing a whole number between -10^12
    // and 10^12 by a power of ten. With two decimals, 1236 becomes 12.36.
    int decimals = static_cast<int>(next() % 11);
    double scale = 1;
    for (int k = 0; k < decimals; ++k) scale *= 10;
    xs.push_back(static_cast<double>(static_cast<int64_t>(next() % 2000000000001ull) - 1000000000000) / scale);
    uint64_t bits = next();
    double x;
    // Copying the bytes reinterprets the 64 random bits as a double without breaking the aliasing
    // rules. Infinities and NaN are left out because only finite values are tested here.
    std::memcpy(&x, &bits, 8);
    if (std::isfinite(x)) xs.push_back(x);
  }
  Table t;
  t.columns = {"x"};
  std::string expected = "x\n";
  for (double x : xs) {
    t.push_row({Cell::real(x)});
    // The expected text comes from num::format_float, so this ties the floats in a saved file to
    // the function used for number text elsewhere.
    expected += num::format_float(x) + "\n";
  }
  auto saved = table::save_table(t, temp_dir("save_floats") + "/f.csv");
  ASSERT_TRUE(saved.ok());
  std::string got = read_bytes(*saved);
  // On a mismatch the lines are compared one by one first, so the failure shows the single value
  // that differs instead of two texts of more than a hundred thousand lines. The comparison after
  // it still catches a file that is merely shorter or longer.
  if (got != expected) {
    std::istringstream a(got), b(expected);
    std::string la, lb;
    while (std::getline(a, la) && std::getline(b, lb)) ASSERT_EQ(la, lb);
  }
  EXPECT_EQ(got, expected);
}

// The message shows the extension in lower case, so out.TVL is reported as .tvl. A name without an
// extension and one that ends in a dot both report a bare dot.
TEST(SaveTable, UnsupportedExtensionsCreateNothing) {
  std::string d = temp_dir("save_ext");
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"out.xls", "Unsupported file type for saving: .xls"},
      {"out.xlsb", "Unsupported file type for saving: .xlsb"},
      {"out", "Unsupported file type for saving: ."},
      {"data_flt.", "Unsupported file type for saving: ."},
      {"out.TVL", "Unsupported file type for saving: .tvl"},
      {".csv", "Unsupported file type for saving: ."},  // a hidden name, no extension
  };
  for (const auto& c : cases) {
    auto r = table::save_table(sample(), d + "/" + c.file);
    ASSERT_FALSE(r.ok()) << c.file;
    EXPECT_EQ(r.error().message(), c.message);
  }
  // The refusal has to come before a temporary is made, or at least leave none: the listing would
  // show hidden names as well.
  EXPECT_TRUE(dir_names(d).empty());
}

TEST(SaveTable, NeverReplacesAnExistingFile) {
  std::string d = temp_dir("save_noreplace");
  tavlin::testing::write_file(d + "/out.csv", "precious");
  auto r = table::save_table(sample(), d + "/out.csv");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, d + "/out_1.csv");
  EXPECT_EQ(read_bytes(d + "/out.csv"), "precious");
  // A name taken between choosing it and naming the file gives the next free one.
  auto out = file_io::OutputFile::create(d + "/race.csv");
  // create settles on race.csv while that name is still free; nothing bears the name until commit.
  ASSERT_TRUE(out.ok());
  ASSERT_TRUE(out.value()->write("mine").ok());
  tavlin::testing::write_file(d + "/race.csv", "theirs");
  tavlin::testing::write_file(d + "/race_1.csv", "theirs too");
  // By now race.csv and race_1.csv both exist, so commit has to step past two taken names rather
  // than trust the choice made at create.
  auto got = out.value()->commit();
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(*got, d + "/race_2.csv");
  EXPECT_EQ(read_bytes(d + "/race.csv"), "theirs");
  EXPECT_EQ(read_bytes(d + "/race_2.csv"), "mine");
  // A dangling link keeps its name, its target stays uncreated.
  ASSERT_EQ(symlink((d + "/target.csv").c_str(), (d + "/link.csv").c_str()), 0);
  // The link's target does not exist, so a check that follows links would call link.csv free and a
  // write through it would create target.csv. The name counts as taken because the link itself is
  // there.
  auto l = table::save_table(sample(), d + "/link.csv");
  ASSERT_TRUE(l.ok());
  EXPECT_EQ(*l, d + "/link_1.csv");
  EXPECT_FALSE(std::filesystem::exists(d + "/target.csv"));
  // The full listing also proves that no temporary remains after the saves and the commit.
  EXPECT_EQ(dir_names(d), (std::vector<std::string>{"link.csv", "link_1.csv", "out.csv", "out_1.csv", "race.csv",
                                                     "race_1.csv", "race_2.csv"}));
}

TEST(SaveTable, OldTemporariesOfOursGoWithTheNextSaveIntoTheFolder) {
  namespace fs = std::filesystem;
  std::string d = temp_dir("save_stale_temps");
  std::string other = temp_dir("save_stale_temps_other");
  // Taken from the file clock because last_write_time expects that clock's time points. Two hours
  // is well past the one-hour age at which a temporary may be removed.
  const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const auto old_file = [&](const std::string& path) {
    tavlin::testing::write_file(path, "half a save");
    fs::last_write_time(path, two_hours_ago);
  };
  // Ours and older than an hour: removed.
  old_file(d + "/.tavlin-0123456789ab.tmp");
  old_file(d + "/.tavlin-ffffffffffff.tmp");
  // Fresh (a save may still be writing it), or not exactly our name: kept.
  tavlin::testing::write_file(d + "/.tavlin-aaaaaaaaaaaa.tmp", "a save under way");
  // Our names are ".tavlin-", twelve lower-case hexadecimal digits and ".tmp". These differ in one
  // respect apiece: upper-case digits, eleven digits, thirteen digits, no leading dot, something
  // after the end, something before the start, a letter that is not hexadecimal, and a capital in
  // the prefix. All are made old, so only the name can save them.
  const std::vector<std::string> near_misses{
      ".tavlin-0123456789AB.tmp", ".tavlin-0123456789a.tmp", ".tavlin-0123456789abc.tmp",
      "tavlin-0123456789ab.tmp",  ".tavlin-0123456789ab.tmp.bak", "x.tavlin-0123456789ab.tmp",
      ".tavlin-0123456789ag.tmp", ".Tavlin-0123456789ab.tmp"};
  for (const auto& name : near_misses) old_file(d + "/" + name);
  // A link and a folder of our name, however old, are not ours; nor is what the link names.
  old_file(other + "/target");
  ASSERT_EQ(symlink((other + "/target").c_str(), (d + "/.tavlin-bbbbbbbbbbbb.tmp").c_str()), 0);
  // last_write_time follows links and would change the target instead, so the link's own time is
  // set with utimensat and AT_SYMLINK_NOFOLLOW. 7200 seconds is the same two hours, given for both
  // the access and the modification time.
  const struct timespec old_times[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (d + "/.tavlin-bbbbbbbbbbbb.tmp").c_str(), old_times, AT_SYMLINK_NOFOLLOW), 0);
  fs::create_directory(d + "/.tavlin-cccccccccccc.tmp");
  fs::last_write_time(d + "/.tavlin-cccccccccccc.tmp", two_hours_ago);
  // Another folder's old temporary is not touched by a save here.
  old_file(other + "/.tavlin-dddddddddddd.tmp");

  // This one save is what triggers the cleanup; everything above only sets the scene.
  auto r = table::save_table(sample(), d + "/out.csv");
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The two old files with our exact name are missing from this list on purpose. It is sorted
  // because dir_names returns its names sorted.
  std::vector<std::string> expected = near_misses;
  for (const char* kept : {".tavlin-aaaaaaaaaaaa.tmp", ".tavlin-bbbbbbbbbbbb.tmp", ".tavlin-cccccccccccc.tmp", "out.csv"})
    expected.push_back(kept);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir_names(d), expected);
  EXPECT_EQ(read_bytes(other + "/target"), "half a save");
  EXPECT_EQ(dir_names(other), (std::vector<std::string>{".tavlin-dddddddddddd.tmp", "target"}));
}

TEST(SaveTable, CreationFailuresNameThePath) {
  std::string d = temp_dir("save_create");
  // The message names the path that was asked for, not the temporary's, while the front of the
  // chain carries the system's reason.
  for (const char* file : {"/missing/out.csv", "/missing/out.xlsx"}) {
    auto r = table::save_table(sample(), d + file);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Cannot create file: " + d + file);
    EXPECT_EQ(r.error().chain().front(), "No such file or directory");
  }
  // The folder exists but the name cannot be given: a NUL inside the path fails
  // instead of writing to the shortened name; a name past the system's limit.
  struct Named {
    // Must be a std::string: a C string would end at the NUL, and the test would then ask for the
    // plain name "keep". The long name has 304 bytes, past the 255 that common file systems allow.
    std::string path;
    const char* cause;
  } named[] = {
      {d + "/keep" + std::string(1, '\0') + ".csv", "Invalid argument"},
      {d + "/keep" + std::string(1, '\0') + ".xlsx", "Invalid argument"},
      {d + "/" + std::string(300, 'n') + ".csv", "File name too long"},
  };
  for (const auto& c : named) {
    auto r = table::save_table(sample(), c.path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "Cannot create file: " + c.path);
    EXPECT_EQ(r.error().chain().front(), c.cause);
  }
  EXPECT_TRUE(dir_names(d).empty());
}

TEST(SaveTable, FailedWriteLeavesNoFile) {
  std::string d = temp_dir("save_partial");
  Table big;
  big.columns = {"a"};
  // Each record is 29 characters and a line end, so the CSV would take about 3 MB, far above the
  // 64 KiB limit set below.
  for (int i = 0; i < 100000; ++i) big.push_row({S("some text that fills the file")});
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write fails with an error that the save can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without privileges.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto csv = table::save_table(big, d + "/big.csv");
  auto xlsx = table::save_table(big, d + "/big.xlsx");
  // The limit and the handler are restored before the first assertion on the results, since a
  // failed ASSERT leaves the function and later tests would run under the small limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(csv.ok());
  EXPECT_EQ(csv.error().message(), "File too large");  // the system's text, no context
  ASSERT_FALSE(xlsx.ok());
  EXPECT_EQ(xlsx.error().message(), "File too large");
  EXPECT_TRUE(dir_names(d).empty());
}

TEST(SaveXlsx, LimitsAreCheckedBeforeAnyFileExists) {
  std::string d = temp_dir("save_limits");
  const std::string rows_msg = "Row or column exceeds Excel's allowed limits (1,048,576 x 16,384).";
  const std::string text_msg = "String exceeds Excel's limit of 32,767 characters.";
  Table tall;
  tall.columns = {};
  // 1,048,576 rows and the row of names make 1,048,577 sheet rows, one too many. The table needs
  // no columns for this to be refused.
  tall.set_row_count(1048576);  // the names take one sheet row
  auto r = table::save_table(tall, d + "/tall.xlsx");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), rows_msg);
  Table wide;
  // One column past the 16,384 allowed. Saving as .xlsm shows that both workbook extensions have
  // the same limits.
  wide.columns.resize(16385, "c");
  r = table::save_table(wide, d + "/wide.xlsm");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), rows_msg);
  Table text;
  text.columns = {"a"};
  // The first text is exactly at the limit and the second is one over it, so the refusal comes
  // from the second row.
  text.assign_rows({{S(std::string(32767, 'x'))}, {S(std::string(32768, 'x'))}});
  r = table::save_table(text, d + "/text.xlsx");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), text_msg);
  Table name;
  // Column names become cells of the first sheet row, so the text limit applies to them too.
  name.columns = {std::string(32768, 'n')};
  r = table::save_table(name, d + "/name.xlsx");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), text_msg);
  EXPECT_TRUE(dir_names(d).empty());
  // Characters, not bytes: 32,767 two-byte letters fit.
  Table wide_letters;
  wide_letters.columns = {"a"};
  std::string e;
  // The text ends up 65,534 bytes long, which a limit counted in bytes would refuse.
  for (int i = 0; i < 32767; ++i) e += "\xC3\xA9";
  wide_letters.assign_rows({{S(e)}});
  // With the row of names this fills the sheet exactly to its last row, the largest count that is
  // accepted.
  tall.set_row_count(1048575);
  EXPECT_TRUE(table::save_table(wide_letters, d + "/ok.xlsx").ok());
  EXPECT_TRUE(table::save_table(tall, d + "/tall.xlsx").ok());
}

// Reads a workbook with openpyxl: sheet names, then one JSON line per row of
// [type, value] pairs (null for an empty cell). openpyxl leaves the _xHHHH_
// escapes of text in place; its own unescape applies the rule spreadsheet
// applications use.
static const char* kOpenpyxlDump = R"PY(
import json, sys, openpyxl
from openpyxl.utils.escape import unescape
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps(wb.sheetnames))
ws = wb.worksheets[0]
def val(c):
    return unescape(c.value) if c.data_type == 's' else c.value
for row in ws.iter_rows():
    print(json.dumps([None if c.value is None else [c.data_type, val(c)] for c in row], ensure_ascii=False))
)PY";

TEST(SaveXlsx, OpenpyxlReadsEveryCellKind) {
  if (!tavlin::testing::python_module_available("openpyxl")) GTEST_SKIP() << "python3-openpyxl missing";
  std::string d = temp_dir("save_xlsx");
  Table t;
  t.columns = {"num", "", "text", "mixed"};
  // The rows mix kinds within a column, and the values include text that looks like an escape,
  // control characters, invalid UTF-8, numbers at the ends of the double range and a row with no
  // cells.
  t.assign_rows({
      {Cell::uint(7), S("7"), S("a & <b> > c"), Cell::boolean(true)},
      {Cell::real(0.30000000000000004), S(""), S("  spaced  "), Cell::boolean(false)},
      {Cell::real(1e300), Cell(), S("ctl\x01" "cr\r" "lf\n" "tab\t"), Cell::integer(-42)},
      {Cell::real(5e-324), S("_x0041_ and _x00"), S("\xEF\xBF\xBF" "bad\xFF"), Cell::real(-0.0)},
      {Cell::uint(18446744073709551615ull), Cell::from_json(JsonValue::parse(R"({"k":[1,2]})")),
       S("\xD0\x96\xE6\x97\xA5\xF0\x9F\x98\x80"), Cell::real(123456789.125)},
      {Cell(), Cell(), Cell(), Cell()},
      {Cell::real(1e16), Cell::real(1.5e-7), Cell::real(1e-5), Cell::real(9007199254740993.0)},
  });
  for (const char* file : {"out.xlsx", "out.XLSM"}) {
    SCOPED_TRACE(file);
    auto r = table::save_table(t, d + "/" + file);
    ASSERT_TRUE(r.ok()) << r.error().message();
    std::string err;
    auto out = tavlin::testing::run_python(kOpenpyxlDump, {*r}, &err);
    ASSERT_TRUE(out.has_value()) << err;
    std::istringstream lines(*out);
    std::string line;
    std::vector<JsonValue> got;
    while (std::getline(lines, line)) got.push_back(JsonValue::parse(line));
    // The names row comes straight after the sheet names, so table row i is found at got[i + 2].
    ASSERT_EQ(got.size(), 1u + 1u + 7u);  // sheet names, names row, 7 rows
    EXPECT_EQ(got[0], JsonValue::parse(R"(["Sheet1"])"));
    EXPECT_EQ(got[1], JsonValue::parse(R"([["s","num"],null,["s","text"],["s","mixed"]])"));
    EXPECT_EQ(got[2], JsonValue::parse(R"([["n",7],["s","7"],["s","a & <b> > c"],["b",true]])"));
    // The empty string in the second column comes back as null: no cell is written for it, just as
    // for the empty column name above.
    EXPECT_EQ(got[3], JsonValue::parse(R"([["n",0.30000000000000004],null,["s","  spaced  "],["b",false]])"));
    EXPECT_EQ(got[4], JsonValue::parse(R"([["n",1e300],null,["s","ctl\u0001cr\rlf\ntab\t"],["n",-42]])"));
    // Text that already looks like an escape, such as _x0041_, must come back as typed and not as
    // the letter A. U+FFFF survives, the invalid byte 0xFF becomes the replacement character
    // U+FFFD, and -0.0 compares equal to 0.
    EXPECT_EQ(got[5], JsonValue::parse("[[\"n\",5e-324],[\"s\",\"_x0041_ and _x00\"],[\"s\",\"\xEF\xBF\xBF"
                                       "bad\xEF\xBF\xBD\"],[\"n\",0]]"));
    // Numbers in a sheet are read as doubles, so 18446744073709551615 comes back as
    // 18446744073709551616, the nearest double. The JSON object arrives as a string cell holding
    // its text.
    EXPECT_EQ(got[6], JsonValue::parse("[[\"n\",18446744073709551616],[\"s\",\"{\\\"k\\\":[1,2]}\"],"
                                       "[\"s\",\"\xD0\x96\xE6\x97\xA5\xF0\x9F\x98\x80\"],[\"n\",123456789.125]]"));
    // The all-empty row has no row element; openpyxl still yields it as blanks.
    EXPECT_EQ(got[7], JsonValue::parse(R"([null,null,null,null])"));
    // 9007199254740993 has no exact double; the literal in the table already rounds to
    // 9007199254740992.
    EXPECT_EQ(got[8], JsonValue::parse(R"([["n",1e16],["n",1.5e-7],["n",1e-5],["n",9007199254740992]])"));
  }
}

TEST(SaveXlsx, PackageMembersAndMacroContentType) {
  std::string d = temp_dir("save_package");
  Table t = Table::from_rows({"a"}, {{Cell::uint(1)}});
  auto x = table::save_table(t, d + "/a.xlsx");
  auto m = table::save_table(t, d + "/a.xlsm");
  ASSERT_TRUE(x.ok() && m.ok());
  const std::string main_ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  const std::string macro_ct = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
  // The two packages must have the same members in the same order; only the content type of the
  // workbook part tells a macro-enabled file from a plain one.
  for (auto [path, ct] : {std::pair{*x, main_ct}, std::pair{*m, macro_ct}}) {
    auto z = formats::ZipArchive::open(path);
    ASSERT_TRUE(z.ok()) << z.error().message();
    std::vector<std::string> names;
    for (const auto& mem : z->members()) names.push_back(mem.name);
    // There is no shared strings part in the list, so text is stored in the sheet itself.
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                               "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                               "xl/worksheets/sheet1.xml"}));
    auto types = z->read("[Content_Types].xml", 1 << 20);
    ASSERT_TRUE(types.ok());
    EXPECT_NE(types->find("ContentType=\"" + ct + "\""), std::string::npos) << path;
    auto sheet = z->read("xl/worksheets/sheet1.xml", 1 << 20);
    ASSERT_TRUE(sheet.ok());
    // One column with a name and one value covers A1:A2. The value sits in row 2 because the name
    // takes row 1, and a cell without a type attribute is a number.
    EXPECT_NE(sheet->find("<dimension ref=\"A1:A2\"/>"), std::string::npos);
    EXPECT_NE(sheet->find("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"), std::string::npos);
  }
}

TEST(SaveTable, NumberTextIgnoresTheProcessLocale) {
  const char* names[] = {"ru_RU.UTF-8", "de_DE.UTF-8", "ru_RU.utf8", "de_DE.utf8"};
  // Copied into a std::string because later setlocale calls may overwrite the text the returned
  // pointer refers to.
  std::string old = std::setlocale(LC_ALL, nullptr);
  const char* used = nullptr;
  // The first locale that is installed wins. Both languages write a decimal comma, so number
  // formatting that followed the locale would give 2,5. If none can be set, the locale is
  // unchanged and the skip below needs no restoring.
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) {
      used = n;
      break;
    }
  if (!used) GTEST_SKIP() << "no comma-decimal locale installed";
  std::string d = temp_dir("save_locale");
  Table t = Table::from_rows({"x"}, {{Cell::real(2.5)}, {Cell::real(1e300)}});
  auto csv = table::save_table(t, d + "/l.csv");
  auto xlsx = table::save_table(t, d + "/l.xlsx");
  // Restored once both files are written and before any assertion can leave the test.
  std::setlocale(LC_ALL, old.c_str());
  ASSERT_TRUE(csv.ok() && xlsx.ok());
  // Six characters cover the name line and the first value line. With a decimal comma the field
  // would have needed quotes as well.
  EXPECT_EQ(read_bytes(*csv).substr(0, 6), "x\n2.5\n");
  auto z = formats::ZipArchive::open(*xlsx);
  ASSERT_TRUE(z.ok());
  auto sheet = z->read("xl/worksheets/sheet1.xml", 1 << 20);
  ASSERT_TRUE(sheet.ok());
  EXPECT_NE(sheet->find("<v>2.5</v>"), std::string::npos);
  EXPECT_NE(sheet->find("<v>1e+300</v>"), std::string::npos);
}

TEST(SaveXlsx, OwnReaderReadsItBack) {
  std::string d = temp_dir("save_own_reader");
  Table t;
  t.columns = {"a", "", "c"};
  t.assign_rows({
      {Cell::uint(7), S("7"), Cell::boolean(true)},
      {Cell::real(0.30000000000000004), S(""), S("  spaced & <tagged>  ")},
      {Cell::real(1e300), Cell(), S("ctl\x01" "cr\r" "lf\n" "_x0041_")},
      {Cell(), Cell(), Cell()},
      {Cell::integer(-42), Cell::from_json(JsonValue::parse(R"([1,"a"])")), S("\xD0\x96\xF0\x9F\x98\x80")},
  });
  // The .xlsm form is used here, so the project's own reader has to accept the macro content type
  // too.
  auto r = table::save_table(t, d + "/own.xlsm");
  ASSERT_TRUE(r.ok()) << r.error().message();
  auto wb = workbook::open_xlsx(*r);
  ASSERT_TRUE(wb.ok()) << wb.error().message();
  EXPECT_EQ(wb.value()->sheet_names(), std::vector<std::string>{"Sheet1"});
  auto grid = wb.value()->read_sheet(0);
  ASSERT_TRUE(grid.ok()) << grid.error().message();
  EXPECT_EQ(grid->first_row, 0u);
  EXPECT_EQ(grid->first_col, 0u);
  ASSERT_EQ(grid->width, 3u);
  // Not a copy of the table: whole numbers come back as floats, empty strings and the empty name
  // as nulls, and the JSON array as its text. The all-empty row keeps its place, so the row after
  // it does not move up.
  std::vector<Row> expect = {
      {S("a"), Cell(), S("c")},
      {Cell::real(7), S("7"), Cell::boolean(true)},
      {Cell::real(0.30000000000000004), Cell(), S("  spaced & <tagged>  ")},
      {Cell::real(1e300), Cell(), S("ctl\x01" "cr\r" "lf\n" "_x0041_")},
      {Cell(), Cell(), Cell()},
      {Cell::real(-42), S("[1,\"a\"]"), S("\xD0\x96\xF0\x9F\x98\x80")},
  };
  ASSERT_EQ(grid->rows.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i)
    for (size_t j = 0; j < 3; ++j)
      EXPECT_TRUE(grid->rows[i][j] == expect[i][j])
          << i << "," << j << ": " << table::cell_as_str(grid->rows[i][j]) << " kind "
          << static_cast<int>(grid->rows[i][j].kind());
}

namespace {

// Rows that cycle through every cell kind, with all-empty rows among them.
Table every_kind_table(size_t rows) {
  Table t;
  t.columns = {"num", "text", "flag", "json", ""};
  const std::vector<std::string> texts = {"plain", "a & <b> > c", "  spaced ", "_x0041_ kept",
                                          "ctl\x01" "cr\r" "lf\n", "\xD0\x96\xF0\x9F\x98\x80", "7"};
  for (size_t i = 0; i < rows; ++i) {
    // Rows 5, 18, 31 and so on are entirely null. A period of 13 shares no factor with the cycles
    // of 2, 3, 4 and 7 used below, so the gaps meet different combinations of cells.
    if (i % 13 == 5) {
      t.push_row(Row(std::vector<Cell>(t.columns.size())));
      continue;
    }
    // Row 3 holds the unsigned 3, row 4 the signed -4 and row 2 the float 2.1.
    Cell num = i % 3 == 0 ? Cell::uint(i) : i % 3 == 1 ? Cell::integer(-static_cast<int64_t>(i)) : Cell::real(i + 0.1);
    Cell json = i % 4 == 0 ? Cell::from_json(JsonValue::parse(R"({"k":[1,"a"]})")) : Cell();
    // Odd rows put an empty string in the last column, which is written as no cell, so rows end at
    // different columns.
    t.push_row({num, S(texts[i % texts.size()]), Cell::boolean(i % 2 == 1), json, S(i % 2 ? "" : "e")});
  }
  return t;
}

// What a reader should give for a table cell: numbers as floats, array and
// object cells as their text, empty strings as no cell.
Cell read_back(const Cell& c) {
  // The kinds are peeled off in turn, so whatever reaches the last line is a number, whether
  // stored as signed, unsigned or float. An unsigned 7 becomes the float 7.
  if (c.is_null() || c.is_bool()) return c;
  if (c.is_string()) return c.str().empty() ? Cell() : c;
  if (c.is_json()) return S(table::cell_as_str(c));
  return Cell::real(c.number_as_double());
}

JsonValue openpyxl_value(const Cell& c) {
  // Builds the same [type, value] pair the Python script prints, after read_back has applied what
  // the file format loses: an unsigned 7 gives ["n", 7.0] and an empty string gives null.
  Cell r = read_back(c);
  if (r.is_null()) return nullptr;
  if (r.is_bool()) return JsonValue::array({"b", r.as_bool()});
  if (r.is_string()) return JsonValue::array({"s", r.str()});
  return JsonValue::array({"n", r.number_as_double()});
}

// Writes the workbook with slices of at most `slice_cells` cells to `path`
// and returns its sheet XML.
std::string write_sliced(const Table& t, size_t slice_cells, const std::string& path) {
  formats::StringSink sink;
  file_io::XlsxOptions options;
  options.slice_cells = slice_cells;
  // EXPECT is used because ASSERT needs a function that returns void. After a failed open or read
  // the function returns an empty string, with the failure already recorded.
  EXPECT_TRUE(file_io::write_xlsx(t, sink, options).ok());
  // The archive is built in memory and then stored because ZipArchive::open takes a path. The
  // stream is a temporary, so it is flushed and closed at the end of this statement, before the
  // file is opened for reading.
  std::ofstream(path, std::ios::binary) << sink.data();
  auto z = formats::ZipArchive::open(path);
  EXPECT_TRUE(z.ok());
  if (!z.ok()) return {};
  auto sheet = z->read("xl/worksheets/sheet1.xml", 1 << 26);
  EXPECT_TRUE(sheet.ok()) << sheet.error().message();
  return sheet.ok() ? *sheet : std::string();
}

}  // namespace

// Slices of rows are formatted and deflated apart; joined, they must be the
// same sheet as one slice gives, and read back as the table.
TEST(SaveXlsx, SlicedSheetReadsBackAsTheTable) {
  std::string d = temp_dir("save_sliced");
  const Table t = every_kind_table(300);
  // The option value 0 gives the undivided sheet that the others are measured against. What is
  // compared is the sheet XML after inflating, since the compressed bytes may differ with the
  // slicing.
  const std::string whole = write_sliced(t, 0, d + "/whole.xlsx");
  // A limit of one cell is below the five columns of a row, the smallest slices that can be asked
  // for here.
  EXPECT_EQ(write_sliced(t, 1, d + "/rows.xlsx"), whole);
  const std::string sliced = d + "/sliced.xlsx";
  // 23 is not a multiple of the five columns, so the limit falls inside a row; no row may be
  // split, lost or repeated because of it.
  EXPECT_EQ(write_sliced(t, 23, sliced), whole);

  auto wb = workbook::open_xlsx(sliced);
  ASSERT_TRUE(wb.ok()) << wb.error().message();
  auto grid = wb.value()->read_sheet(0);
  ASSERT_TRUE(grid.ok()) << grid.error().message();
  ASSERT_EQ(grid->rows.size(), t.row_count() + 1);
  ASSERT_EQ(grid->width, t.columns.size());
  // The last column has an empty name, which read_back turns into null, as the reader returns it.
  for (size_t j = 0; j < t.columns.size(); ++j) EXPECT_TRUE(grid->rows[0][j] == read_back(S(t.columns[j])));
  for (size_t i = 0; i < t.row_count(); ++i)
    for (size_t j = 0; j < t.columns.size(); ++j)
      ASSERT_TRUE(grid->rows[i + 1][j] == read_back(t.at(i, j))) << i << "," << j;

  // Placed after the checks with the project's own reader, so those run even where openpyxl is
  // missing.
  if (!tavlin::testing::python_module_available("openpyxl")) GTEST_SKIP() << "python3-openpyxl missing";
  std::string err;
  auto out = tavlin::testing::run_python(kOpenpyxlDump, {sliced}, &err);
  ASSERT_TRUE(out.has_value()) << err;
  std::istringstream lines(*out);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(JsonValue::parse(line), JsonValue::parse(R"(["Sheet1"])"));
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(JsonValue::parse(line), JsonValue::parse(R"([["s","num"],["s","text"],["s","flag"],["s","json"],null])"));
  for (size_t i = 0; i < t.row_count(); ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << "row " << i;
    JsonValue want = JsonValue::array();
    for (size_t j = 0; j < t.columns.size(); ++j) want.push_back(openpyxl_value(t.at(i, j)));
    ASSERT_EQ(JsonValue::parse(line), want) << "row " << i;
  }
  // Nothing may follow the last table row: an extra line would mean a repeated or invented row.
  EXPECT_FALSE(std::getline(lines, line));
}

// Rows of long texts make slices of fewer rows after the first one.
TEST(SaveXlsx, SlicesFollowTheSizeOfTheirXml) {
  std::string d = temp_dir("save_sliced_long");
  Table t = every_kind_table(600);
  uint32_t seed = 1;
  for (size_t r = 0; r < t.row_count(); ++r) {
    std::string text(10000, ' ');
    // A small generator with a fixed seed, whose unsigned arithmetic wraps by definition. Varied
    // letters do not deflate to almost nothing as a run of one letter would, so the slices stay
    // large after compression as well.
    for (char& c : text) c = static_cast<char>('a' + (seed = seed * 1103515245u + 12345u) % 26);
    // The text replaces column 1 in all rows, including those that were entirely null.
    t.set(r, 1, S(text));
  }
  const std::string whole = write_sliced(t, size_t{1} << 30, d + "/whole.xlsx");
  // 600 texts of 10,000 letters are 6,000,000 bytes before any markup, so the sheet has to be
  // larger than that.
  ASSERT_GT(whole.size(), 6000000u);
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of several megabytes.
  EXPECT_TRUE(write_sliced(t, 1000, d + "/sliced.xlsx") == whole);
}

// A coded column saves as the same cells held plain, and only the values its
// rows hold count against the text limit (a dictionary may keep others).
TEST(SaveTable, CodedColumnsSaveAsTheirCells) {
  // Repeated texts, nulls, numbers and texts that need quoting, so that one dictionary has to
  // serve mixed kinds.
  const std::vector<Cell> cells = {S("a,b"), Cell(), S("a,b"), Cell::real(2.5), S("x\"y"), Cell::uint(3), S("a,b"), Cell()};
  Table plain({"x", "y", "z"}, cells.size());
  plain.put_column(0, Column(cells));
  // Only two values for eight rows: the other rows read as null, and column z is given no values
  // at all. Both writers have to fill such gaps.
  plain.put_column(1, Column(std::vector<Cell>{S("q"), S("q")}));
  Table coded({"x", "y", "z"}, cells.size());
  ColumnBuilder b;
  for (const Cell& c : cells) b.push(c);
  coded.put_column(0, b.finish());
  // The builder is used again after finish, which must leave it empty for the next column.
  b.push(S("q"));
  b.push(S("q"));
  coded.put_column(1, b.finish());
  // Without this the comparison could pass while proving nothing, with two plain tables set side
  // by side.
  ASSERT_TRUE(coded.column(0).coded() && coded.column(1).coded());
  ASSERT_FALSE(plain.column(0).coded());
  for (char delimiter : {',', '\t'}) {
    formats::StringSink a, c;
    ASSERT_TRUE(file_io::write_delimited(plain, delimiter, a).ok());
    ASSERT_TRUE(file_io::write_delimited(coded, delimiter, c).ok());
    EXPECT_EQ(c.data(), a.data());
  }
  file_io::XlsxOptions options;
  formats::StringSink a, c;
  ASSERT_TRUE(file_io::write_xlsx(plain, a, options).ok());
  ASSERT_TRUE(file_io::write_xlsx(coded, c, options).ok());
  // The whole archives are compared here, not just their sheets, so the output may depend on
  // nothing but the cells and the options.
  EXPECT_EQ(c.data(), a.data());

  const std::string text_msg = "String exceeds Excel's limit of 32,767 characters.";
  ColumnBuilder lb;
  for (int i = 0; i < 3; ++i) lb.push(S(i == 1 ? std::string(32768, 'x') : "short"));
  Table long_text({"t"}, 3);
  long_text.put_column(0, lb.finish());
  ASSERT_TRUE(long_text.column(0).coded());
  Status refused = file_io::check_xlsx_limits(long_text);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), text_msg);
  // Keeps rows 0 and 2 and drops row 1, the one with the long text; the 2 is the number of rows
  // kept.
  const std::vector<uint8_t> mask = {1, 0, 1};
  Table kept = long_text.keep(mask, 2);  // the long value stays in the shared dictionary
  ASSERT_TRUE(kept.column(0).coded());
  EXPECT_TRUE(file_io::check_xlsx_limits(kept).ok());
}

namespace {

// Cells a grid holds.
size_t grid_cells(const workbook::SheetGrid& g) {
  // Walks only the cells that rows store, which makes counting feasible on a full-size sheet of
  // 1,048,576 x 16,384, over 17 billion positions.
  size_t n = 0;
  for (const Row& row : g.rows)
    for (const Cell& c : row.stored_cells()) n += !c.is_null();
  return n;
}

}  // namespace

// The sparsest full sheet, a name at A1 and a value at XFD1048576: only the
// columns and rows that store cells are walked, and it reads back as two cells.
TEST(SaveXlsx, SparseSheetReadsBackAsItsTwoCells) {
  std::string d = temp_dir("save_sparse");
  // One row less than the sheet's maximum, because the names take the first. The last table row
  // then lands on sheet row 1,048,576.
  const size_t rows = file_io::kXlsxMaxRows - 1, cols = file_io::kXlsxMaxCols;
  // The other names stay empty and so write no cells, which leaves A1 alone in the first row.
  std::vector<std::string> names(cols);
  names[0] = "first";
  Table t(names, rows);
  t.set(rows - 1, cols - 1, Cell::real(7));
  auto r = table::save_table(t, d + "/sparse.xlsx");
  ASSERT_TRUE(r.ok()) << r.error().message();
  auto wb = workbook::open_xlsx(*r);
  ASSERT_TRUE(wb.ok()) << wb.error().message();
  auto grid = wb.value()->read_sheet(0);
  ASSERT_TRUE(grid.ok()) << grid.error().message();
  EXPECT_EQ(grid->first_row, 0u);
  EXPECT_EQ(grid->first_col, 0u);
  ASSERT_EQ(grid->rows.size(), rows + 1);
  ASSERT_EQ(grid->width, cols);
  EXPECT_EQ(grid->rows[0][0], S("first"));
  EXPECT_EQ(grid->rows[rows][cols - 1], Cell::real(7));
  // Together with the two values checked above, the count proves that the reader made up no other
  // cells.
  EXPECT_EQ(grid_cells(*grid), 2u);
}

// Columns that store different lengths, or nothing: any slicing gives the
// same sheet, which reads back as the table.
TEST(SaveXlsx, ColumnsOfEveryStoredLengthReadBack) {
  std::string d = temp_dir("save_ragged");
  const size_t rows = 900, cols = 40;
  std::vector<std::string> names;
  for (size_t c = 0; c < cols; ++c) names.push_back("n" + std::to_string(c));
  Table t(names, rows);
  // Only every third column gets cells; the ones between store nothing at all.
  for (size_t c = 0; c < cols; c += 3) {
    // Spreads the lengths without order: column 3 may reach row 291, column 6 row 582 and column
    // 30 row 210.
    const size_t last = (c * 97) % rows;
    // Column 3 starts at row 3 and steps by 10, so its last text is in row 283. Odd columns hold
    // text, even ones floats.
    for (size_t r = c % 5; r <= last; r += 7 + c) t.set(r, c, c % 2 ? S("t" + std::to_string(r)) : Cell::real(static_cast<double>(r)));
    // For column 3 this stores 295 cells, so rows 284 to 294 are nulls that exist in storage but
    // must not appear in the sheet.
    t.column(c).resize_stored(std::min(rows, last + 1 + c));  // stored nulls past the last cell
  }
  const std::string whole = write_sliced(t, 0, d + "/whole.xlsx");
  EXPECT_EQ(write_sliced(t, 1, d + "/rows.xlsx"), whole);
  EXPECT_EQ(write_sliced(t, 29, d + "/sliced.xlsx"), whole);
  auto wb = workbook::open_xlsx(d + "/sliced.xlsx");
  ASSERT_TRUE(wb.ok()) << wb.error().message();
  auto grid = wb.value()->read_sheet(0);
  ASSERT_TRUE(grid.ok()) << grid.error().message();
  ASSERT_EQ(grid->width, cols);
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < cols; ++j) {
      // The grid may end before the table does when the last rows have no cells, so rows past its
      // end count as null. The + 1 steps over the row of names.
      const Cell& got = i + 1 < grid->rows.size() ? grid->rows[i + 1][j] : Column::null_cell();
      ASSERT_TRUE(got == read_back(t.at(i, j))) << i << "," << j;
    }
}

// The sheet XML a save builds counts against the budget: a save that needs
// more than is left is refused and leaves no file.
TEST(SaveXlsx, SaveBeyondTheBudgetLeavesNoFile) {
  const std::string d = temp_dir("save_tight");
  Table t({"text"}, 0);
  for (size_t r = 0; r < 100000; ++r) t.set(r, 0, S("distinct text " + std::to_string(r)));
  {
    // Set relative to what is counted already, so the table itself does not use up the allowance.
    // The 256 KiB left over are far less than the sheet XML, whose texts alone exceed 1.4 million
    // bytes.
    budget::ScopedLimit limit(static_cast<uint64_t>(budget::counted_bytes()) + (256 << 10));
    // Running out of budget surfaces as std::bad_alloc and not as an error in the result, so the
    // cleanup has to work while the exception unwinds.
    EXPECT_THROW((void)table::save_table(t, d + "/t.xlsx"), std::bad_alloc);
  }
  EXPECT_TRUE(dir_names(d).empty());
  // The same table saves once the limit has gone out of scope, which shows that the budget caused
  // the refusal and that the failed attempt did not block the name.
  EXPECT_TRUE(table::save_table(t, d + "/t.xlsx").ok());
}
