#include "loader/delimited.h"

#include <algorithm>
#include <cstring>

#include "base/budget.h"
#include "base/parallel.h"
#include "loader/load.h"
#include "table/col_type.h"

namespace tavlin::table {
namespace {

// Reads records one field at a time from a position in the text.
class FieldReader {
 public:
  FieldReader(std::string_view text, char delimiter) : s_(text.data()), n_(text.size()), delim_(delimiter) {
    std::memset(stop_, 0, sizeof stop_);
    stop_[static_cast<unsigned char>(delimiter)] = 1;
    stop_[static_cast<unsigned char>('\r')] = 1;
    stop_[static_cast<unsigned char>('\n')] = 1;
  }

  // Skips empty lines; false at the end of the text.
  bool start_record() {
    while (i_ < n_ && (s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    return i_ < n_;
  }

  // Reads one field; `last` is set when it ended the record.
  std::string_view field(bool& last) {
    std::string_view value;
    if (i_ < n_ && s_[i_] == '"') {
      value = quoted();
    } else {
      size_t start = i_;
      scan_to_stop();
      value = std::string_view(s_ + start, i_ - start);
    }
    if (i_ >= n_) {
      last = true;
    } else if (s_[i_] == delim_) {
      ++i_;
      last = false;  // a delimiter at the very end still opens an empty last field
    } else {
      if (s_[i_] == '\r' && i_ + 1 < n_ && s_[i_ + 1] == '\n') ++i_;
      ++i_;
      last = true;
    }
    return value;
  }

 private:
  void scan_to_stop() {
    while (i_ < n_ && !stop_[static_cast<unsigned char>(s_[i_])]) ++i_;
  }

  // A field opened by a quote: up to the closing quote, "" gives one quote;
  // anything after the closing quote up to the delimiter is kept literally.
  std::string_view quoted() {
    ++i_;
    size_t seg = i_;
    bool copied = false;
    scratch_.clear();
    for (;;) {
      const void* q = std::memchr(s_ + i_, '"', n_ - i_);
      if (!q) {  // unterminated: the field runs to the end of the text
        if (!copied) {
          i_ = n_;
          return std::string_view(s_ + seg, n_ - seg);
        }
        scratch_.append(s_ + seg, n_ - seg);
        i_ = n_;
        return scratch_;
      }
      size_t qi = static_cast<size_t>(static_cast<const char*>(q) - s_);
      if (qi + 1 < n_ && s_[qi + 1] == '"') {
        scratch_.append(s_ + seg, qi + 1 - seg);
        copied = true;
        i_ = qi + 2;
        seg = i_;
        continue;
      }
      i_ = qi + 1;
      size_t tail = i_;
      scan_to_stop();
      if (!copied && tail == i_) return std::string_view(s_ + seg, qi - seg);
      scratch_.append(s_ + seg, qi - seg);
      scratch_.append(s_ + tail, i_ - tail);
      return scratch_;
    }
  }

  const char* s_;
  size_t n_;
  size_t i_ = 0;
  char delim_;
  unsigned char stop_[256];
  std::string scratch_;
};

AppError too_many_columns(uint64_t columns) {
  return AppError("File is too large to load (more than " + std::to_string(columns) + " columns)");
}

// Every column whose cells all read as numbers becomes numbers, as
// Table::convert_column_at does one column at a time: the columns are typed
// on several threads, then rows are converted in slices, so no two threads
// write near the same cells.
void convert_numeric_columns(Table& t) {
  const size_t ncols = t.columns.size();
  std::vector<uint8_t> numeric(ncols, 0);
  parallel_for(ncols, [&](size_t j) { numeric[j] = infer_col_type(t, j) == ColType::Number; });
  if (std::find(numeric.begin(), numeric.end(), 1) == numeric.end()) return;
  constexpr size_t kSlice = 16 * 1024;
  parallel_for((t.rows.size() + kSlice - 1) / kSlice, [&](size_t slice) {
    const size_t end = std::min(t.rows.size(), (slice + 1) * kSlice);
    for (size_t i = slice * kSlice; i < end; ++i) {
      Row& r = t.rows[i];
      for (size_t j = 0; j < ncols && j < r.size(); ++j)
        if (numeric[j])
          if (auto c = numeric_string_to_cell(r[j])) r[j] = std::move(*c);
    }
  });
}

}  // namespace

uint64_t max_text_columns() {
  static const uint64_t width = [] {
    uint64_t lo = 0, hi = uint64_t{1} << 40;  // lo fits, hi does not
    while (hi - lo > 1) {
      uint64_t mid = lo + (hi - lo) / 2;
      (budget::table_fits(1, mid) ? lo : hi) = mid;
    }
    return lo;
  }();
  return width;
}

Result<DelimitedRecords> read_delimited(std::string_view text, char delimiter) {
  DelimitedRecords out;
  FieldReader reader(text, delimiter);
  if (!reader.start_record()) return out;
  out.has_header = true;
  // Count the header's fields first: a line of millions of delimiters is
  // refused before a name is stored.
  const uint64_t limit = max_text_columns();
  {
    FieldReader counter = reader;
    uint64_t fields = 0;
    for (bool last = false; !last;) {
      counter.field(last);
      if (++fields > limit) return too_many_columns(limit);
    }
    out.header.reserve(fields);
  }
  for (bool last = false; !last;) out.header.emplace_back(reader.field(last));
  out.widest = out.header.size();

  // Room for about one row per line break (quoted breaks make it a little more).
  size_t breaks = 0;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
       ++p)
    ++breaks;
  if (breaks == 0) breaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
  out.rows.reserve(std::min<size_t>(breaks + 1, budget::max_cells() / 8));

  // Cells and rows held so far, checked against the budget as they grow.
  const uint64_t max_bytes = budget::max_bytes();
  uint64_t bytes = 0;
  size_t hint = out.widest;
  while (reader.start_record()) {
    Row& row = out.rows.emplace_back();
    row.reserve(hint);
    for (bool last = false; !last;) {
      row.push_back(Cell::string(reader.field(last)));
      if (row.size() > limit) return too_many_columns(limit);
    }
    if (row.size() > out.widest) out.widest = row.size();
    hint = row.size();
    bytes += sizeof(Row) + row.capacity() * sizeof(Cell);
    if (bytes > max_bytes) return AppError("File is too large to load");
  }
  return out;
}

Result<Table> delimited_table(std::string text, char delimiter) {
  auto records = read_delimited(text, delimiter);
  TAVLIN_RETURN_IF_ERROR(records);
  std::string().swap(text);  // the cells hold their own copies

  Table t;
  DelimitedRecords& rec = *records;
  if (!rec.has_header) return t;
  size_t width = rec.widest;
  if (!budget::table_fits(rec.rows.size(), width))
    return AppError("File is too large to load (" + std::to_string(rec.rows.size()) + " rows x " +
                    std::to_string(width) + " columns)");
  std::vector<std::string> names = std::move(rec.header);
  while (names.size() < width) names.push_back("Column" + std::to_string(names.size() + 1));
  t.columns = deduplicate_names(names);
  t.rows = std::move(rec.rows);
  for (Row& r : t.rows)
    if (r.size() < width) r.resize(width);
  convert_numeric_columns(t);
  return t;
}

}  // namespace tavlin::table
