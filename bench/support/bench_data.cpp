/*
 * Supplies the benchmarks with input sizes and paths from environment variables, memory figures
 * from Linux's /proc, scratch folders, one-line result printing and a generated orders table. The
 * path functions build names under one data folder, and file_exists tells a caller whether such a
 * file still has to be made. make_orders_table draws every value from a single generator with a
 * fixed seed, builds each row in column order and then spreads it over column builders. Adding or
 * removing one draw therefore changes all values that follow.
 */
#include "support/bench_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "table/date.h"

namespace tavlin::bench {

// The whole text has to be a positive number: "100k" leaves strtoull stopped at the "k", so the
// default applies, as it does for unset, empty or "0".
size_t bench_rows() {
  const char* v = std::getenv("TAVLIN_BENCH_ROWS");
  if (!v || !*v) return 1000000;
  char* end = nullptr;
  unsigned long long n = std::strtoull(v, &end, 10);
  return (end && *end == 0 && n > 0) ? static_cast<size_t>(n) : 1000000;
}

// The default is a relative path, so it depends on the working directory the benchmark is started
// from.
std::string bench_data_dir() {
  const char* v = std::getenv("TAVLIN_BENCH_DATA");
  return v && *v ? std::string(v) : std::string("build-bench/data");
}

std::string orders_csv_path(size_t rows) { return bench_data_dir() + "/orders_" + std::to_string(rows) + ".csv"; }
std::string orders_xlsx_path(size_t rows) { return bench_data_dir() + "/orders_" + std::to_string(rows) + ".xlsx"; }

// Follows symbolic links, and a folder of that name does not count as a file.
bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty file also gives 0, so the result alone cannot tell it from a missing one.
uint64_t file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

namespace {

// Finds the line "<key>:" and turns its kB figure into bytes; strtoull skips the blanks before the
// number. Requiring the colon right after the key keeps a longer name with the same beginning from
// matching. Gives 0 when the file cannot be read or has no such line.
uint64_t status_kib(std::string_view key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
      return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10) * 1024;
  }
  return 0;
}

}  // namespace

uint64_t current_rss_bytes() { return status_kib("VmRSS"); }
uint64_t peak_rss_bytes() { return status_kib("VmHWM"); }

bool reset_peak_rss() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  // Without the flush the "5" could still sit in the stream's buffer, and a refused write would
  // not show in the state returned below.
  out.flush();
  return static_cast<bool>(out);
}

// mkdtemp replaces the XXXXXX in tmpl itself, so path_ is taken only afterwards. Failure ends the
// process, so no object exists without its folder.
ScratchDir::ScratchDir(const std::string& tag) {
  std::string tmpl = (std::filesystem::temp_directory_path() / ("tavlin-bench-" + tag + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  // With the error_code overload a failed removal is ignored instead of throwing out of a
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void report(const std::string& name, double value, const std::string& unit) {
  // Six significant digits: 1234567.8 prints as 1.23457e+06.
  std::printf("%s: %.6g %s\n", name.c_str(), value, unit.c_str());
  std::fflush(stdout);
}

namespace {

struct Rng {
  uint64_t s;
  uint64_t next() {  // splitmix64
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // n must not be 0, as it is the divisor; results run from 0 to n - 1.
  uint64_t below(uint64_t n) { return next() % n; }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them into 0 up to but not
  // including 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  template <size_t N>
  const char* pick(const char* const (&a)[N]) {
    return a[below(N)];
  }
};

const char* const kFirst[] = {"Anna", "Ben", "Chloé", "David", "Elena", "François", "Grace", "Hiro", "Inés", "Jürgen",
                              "Kofi", "Łukasz", "Maria", "Nils", "Olga", "Pedro", "Quinn", "Renée", "Søren", "Tomás"};
const char* const kLast[] = {"Smith", "Müller", "García", "Rossi", "Novak", "Dubois", "Kowalski", "Nguyen", "Silva",
                             "Johansson", "O'Brien", "Van der Berg", "Petrov", "Yılmaz", "Tanaka", "Andersen"};
const char* const kCity[] = {"Berlin", "São Paulo", "Zürich", "Kraków", "Malmö", "Reykjavík", "London", "Paris",
                             "New York", "Tokyo", "Lyon", "Porto", "Gdańsk", "Sevilla", "Köln", "Wien", "Oslo"};
const char* const kCountry[] = {"DE", "BR", "CH", "PL", "SE", "IS", "GB", "FR", "US", "JP",
                                "PT", "ES", "AT", "NO", "RU", "UA", "BY", "BG", "RS"};
const char* const kCategory[] = {"Books", "Garden", "Toys", "Electronics", "Grocery", "Sports",
                                 "Beauty", "Office", "Music", "Health", "Auto", "Pets"};
const char* const kWords[] = {"delivery", "late", "box", "damaged", "great", "service", "refund", "colour", "size",
                              "café", "naïve", "déjà vu", "quick", "slow", "parcel", "courier", "price", "quality",
                              "again", "never", "always", "order", "gift", "label", "wrong", "right", "thanks"};
const char* const kTags[] = {"new", "vip", "promo", "return", "bulk", "gift", "b2b", "export", "priority"};
const char* const kDomain[] = {"ex.com", "ex.org", "ex.net"};

double round2(double x) { return std::round(x * 100) / 100; }

// Fills with zeros on the left and never cuts: pad(7, 2) is "07", while an eight-digit number at
// width 7 keeps its eight digits.
std::string pad(uint64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

}  // namespace

Table make_orders_table(size_t rows) {
  Table t;
  // The pushes below must follow this order. bench_xls.cpp also relies on positions: 10 and 11 are
  // the two date notations and 12 is the yes/no text.
  t.columns = {"order_id", "order_code", "customer", "city",     "country", "category", "quantity",
               "unit_price", "discount", "amount",   "order_date", "ship_date", "delivered", "rating",
               "score",    "email",      "phone",    "comment",  "tags",    "zip"};
  std::vector<ColumnBuilder> cols(t.columns.size());
  for (ColumnBuilder& b : cols) b.reserve(rows);
  Rng rng{20261217};
  const int64_t start = date::days_from_civil(2015, 1, 1);
  std::string s;
  for (size_t i = 1; i <= rows; ++i) {
    Row r;
    r.reserve(20);
    // About 99% of quantities are 1 to 500; the rest are outliers from 1,000 to 100,000.
    uint64_t qty = rng.unit() > 0.01 ? 1 + rng.below(500) : 1000 + rng.below(99001);
    // The exponent runs from 1.13 to 4.87, so prices lie between about 3.10 and 130.32, with e^3
    // (about 20.09) in the middle and the cheaper ones more frequent.
    double price = round2(std::exp(3 + 1.1 * (rng.unit() * 2 - 1) * 1.7));
    static const double kDisc[] = {0, 0, 0.05, 0.1, 0.15, 0.25, 0.5};
    bool no_disc = rng.unit() < 0.10;
    // Drawn even when the cell will be blank, so a blank discount uses as many draws as a filled
    // one.
    double disc = kDisc[rng.below(7)];
    r.push_back(Cell::uint(i));
    r.push_back(Cell::string("SO" + pad(i, 7)));
    r.push_back(Cell::string(std::string(rng.pick(kFirst)) + " " + rng.pick(kLast)));
    r.push_back(Cell::string(rng.pick(kCity)));
    r.push_back(Cell::string(rng.pick(kCountry)));
    r.push_back(Cell::string(rng.pick(kCategory)));
    r.push_back(Cell::uint(qty));
    r.push_back(Cell::real(price));
    r.push_back(no_disc ? Cell() : Cell::real(disc));
    // A blank discount counts as 0. Quantity 3 at 20.09 with 0.25 off is 45.2025, stored as 45.2.
    r.push_back(Cell::real(round2(static_cast<double>(qty) * price * (1 - (no_disc ? 0 : disc)))));
    // Offsets 0 to 3650 give order dates from 2015-01-01 to 2024-12-29; shipping adds up to 30
    // days and can reach January 2025.
    int64_t ordered = start + static_cast<int64_t>(rng.below(3651));
    date::CivilDate o = date::civil_from_days(ordered);
    r.push_back(Cell::string(std::to_string(o.year) + "-" + pad(o.month, 2) + "-" + pad(o.day, 2)));
    if (rng.unit() < 0.05) {
      r.push_back(Cell());
    } else {
      date::CivilDate sh = date::civil_from_days(ordered + static_cast<int64_t>(rng.below(31)));
      r.push_back(Cell::string(pad(sh.day, 2) + "." + pad(sh.month, 2) + "." + std::to_string(sh.year)));
    }
    r.push_back(Cell::string(rng.unit() < 0.8 ? "yes" : "no"));
    r.push_back(rng.unit() < 0.3 ? Cell() : Cell::uint(1 + rng.below(5)));
    // The sum of three draws clusters around 0 and stays within -150 to 150.
    double score = round2((rng.unit() + rng.unit() + rng.unit() - 1.5) * 100);
    // Scaled after rounding, so a few tiny values such as 1.234e-08 survive; round2 would turn
    // them into 0.
    if (rng.unit() < 0.002) score *= 1e-9;
    r.push_back(Cell::real(score));
    s = "u";
    s += std::to_string(1 + rng.below(99999));
    s += '@';
    s += rng.pick(kDomain);
    r.push_back(Cell::string(s));
    s = "+";
    s += std::to_string(1 + rng.below(99));
    s += ' ';
    s += pad(rng.below(10000000), 7);
    r.push_back(Cell::string(s));
    if (rng.unit() < 0.65) {
      r.push_back(Cell());
    } else {
      s.clear();
      uint64_t n = 1 + rng.below(7);
      for (uint64_t k = 0; k < n; ++k) {
        if (k) s += ' ';
        s += rng.pick(kWords);
      }
      // One draw picks among exclusive bands: 10% gain a comma, 3% a quoted word, 2% a line break
      // and 85% stay plain. These are the characters that force quoting in CSV.
      double x = rng.unit();
      if (x < 0.10) s += std::string(", ") + rng.pick(kWords);
      else if (x < 0.13) s += std::string(" \"") + rng.pick(kWords) + "\"";
      else if (x < 0.15) s += std::string("\n") + rng.pick(kWords);
      r.push_back(Cell::string(s));
    }
    uint64_t ntags = rng.below(6);
    // Draws 0 to 2 give no tag, 3 and 4 one, 5 two; so half the cells are blank, and the two tags
    // may be equal.
    ntags = ntags < 3 ? 0 : ntags < 5 ? 1 : 2;
    if (ntags == 0) {
      r.push_back(Cell());
    } else {
      s = rng.pick(kTags);
      if (ntags == 2) s += std::string(";") + rng.pick(kTags);
      r.push_back(Cell::string(s));
    }
    // Stored as a number, so there are no leading zeros: 123 stays 123.
    r.push_back(Cell::uint(rng.below(100000)));
    // Turns the row into columns; r needs one cell for each column name, or this would read past
    // its end.
    for (size_t j = 0; j < cols.size(); ++j) cols[j].push(r[j]);
  }
  t.set_row_count(rows);
  for (size_t j = 0; j < cols.size(); ++j) t.put_column(j, cols[j].finish());
  return t;
}

}  // namespace tavlin::bench
