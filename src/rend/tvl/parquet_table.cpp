// Table <-> Parquet: typing the columns on the way out and rebuilding cells on
// the way in.
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/ordered_pieces.h"
#include "base/text.h"
#include "formats/parquet_reader.h"
#include "formats/parquet_writer.h"
#include "table/col_type.h"
#include "tvl/project_file.h"

namespace tavlin::tvl {

using formats::parquet::Column;
using formats::parquet::ColumnKind;

std::string json_float_text(double x) {
  if (!std::isfinite(x)) return "null";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = sci.find('e');
  int exp = 0;
  std::string_view es = sci.substr(e + 1);
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp);
  if (exp >= -5 && exp < 16) {
    std::string s = num::format_float(x);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
  }
  std::string s(sci.substr(0, e));
  s += 'e';
  s += std::to_string(exp);
  return s;
}

namespace {

// The stored value of one cell in a column of kind `k`.
void push_cell(Column& c, ColumnKind k, const Cell& cell, std::string& buf) {
  switch (k) {
    case ColumnKind::Boolean:
      if (cell.is_bool()) c.push_bool(cell.as_bool()); else c.push_null();
      return;
    case ColumnKind::Double:
      if (cell.is_number()) {
        c.push_double(cell.number_as_double());
      } else if (cell.is_string()) {
        auto v = num::parse_numeric(text::trim(cell.str()));
        if (v) c.push_double(*v); else c.push_null();
      } else {
        c.push_null();
      }
      return;
    case ColumnKind::String:
      if (cell.is_string()) {
        c.push_string(cell.str());
      } else if (cell.is_null()) {
        c.push_null();
      } else if (cell.is_float()) {
        c.push_string(json_float_text(cell.as_float()));
      } else {
        buf.clear();
        table::append_cell_text(buf, cell);  // digits, true/false, compact JSON
        c.push_string(buf);
      }
      return;
    case ColumnKind::Other: c.push_null(); return;
  }
}

ColumnKind kind_of(ColType t) {
  switch (t) {
    case ColType::Bool: return ColumnKind::Boolean;
    case ColType::Number: return ColumnKind::Double;
    default: return ColumnKind::String;
  }
}

// Forwards the Parquet bytes and remembers whether the destination failed.
class WatchedSink final : public formats::ByteSink {
 public:
  explicit WatchedSink(formats::ByteSink& to) : to_(to) {}
  Status write(std::string_view b) override {
    auto s = to_.write(b);
    if (!s) failed_ = true;
    return s;
  }
  Status write_at(uint64_t, std::string_view) override { return AppError("not supported"); }
  uint64_t size() const override { return to_.size(); }
  void expect(uint64_t bytes) override { to_.expect(bytes); }
  bool failed() const { return failed_; }

 private:
  formats::ByteSink& to_;
  bool failed_ = false;
};

}  // namespace

namespace {

// The values of rows [begin, end) of column c as a column of kind `kind`.
Column gather(const Table& table, size_t c, ColumnKind kind, size_t begin, size_t end) {
  Column col;
  col.kind = kind;
  col.reserve(end - begin);
  std::string buf;
  for (size_t r = begin; r < end; ++r) {
    const Row& row = table.rows[r];
    push_cell(col, kind, row[c], buf);
  }
  return col;
}

// The kind a column is likely to get, judged from one non-null cell.
ColumnKind likely_kind(const Cell& c) {
  if (c.is_bool()) return ColumnKind::Boolean;
  if (c.is_number()) return ColumnKind::Double;
  return ColumnKind::String;
}

struct FirstPass {
  ColumnKind kind = ColumnKind::Boolean;
  Column values;          // rows [0, first_end), when `gathered`
  bool gathered = false;
};

// Column c's kind from its inferred type over all rows. The first row group's
// values are gathered in the same pass, with the kind its first non-null cell
// suggests; they are kept when that kind proves right, which spares a second
// walk over the rows for nearly every column.
FirstPass infer_and_gather(const Table& table, size_t c, size_t first_end) {
  FirstPass out;
  table::TypeInference inference;
  bool inferring = true, guessing = true;
  ColumnKind guess = ColumnKind::Other;
  size_t leading_nulls = 0;
  Column& col = out.values;
  std::string buf;
  const size_t n = table.rows.size();
  for (size_t r = 0; r < n; ++r) {
    const Row& row = table.rows[r];
    const Cell& cell = row[c];
    if (inferring && !inference.add(cell)) inferring = false;  // certainly text from here
    if (guessing && r < first_end) {
      if (guess != ColumnKind::Other) {
        push_cell(col, guess, cell, buf);
      } else if (cell.is_null()) {
        ++leading_nulls;
      } else {
        guess = likely_kind(cell);
        col.kind = guess;
        col.reserve(first_end);
        for (size_t k = 0; k < leading_nulls; ++k) col.push_null();
        push_cell(col, guess, cell, buf);
      }
    }
    if (!inferring) {
      if (guess != ColumnKind::String) guessing = false;
      if (!guessing || r + 1 >= first_end) break;
    }
  }
  out.kind = inferring ? kind_of(inference.result()) : ColumnKind::String;
  out.gathered = guessing && guess == out.kind && col.size() == first_end;
  if (!out.gathered) col = Column{};
  return out;
}

}  // namespace

Status table_to_parquet(const Table& table, formats::ByteSink& out) {
  if (table.columns.empty()) return AppError("Failed to build Arrow RecordBatch");
  size_t ncols = table.columns.size();
  // Every field starts as BOOLEAN, the type of a column without cells; the
  // first row group's tasks infer each column's type and set its field.
  std::vector<formats::parquet::Field> fields(ncols);
  for (size_t i = 0; i < ncols; ++i) fields[i] = {table.columns[i], ColumnKind::Boolean};
  std::vector<ColumnKind> kinds(ncols, ColumnKind::Boolean);
  WatchedSink sink(out);
  formats::parquet::ParquetWriter w(sink, fields, "tavlin");
  auto failed = [&](Status s, const char* outer) -> Status {
    if (sink.failed()) return s;  // the file's own error text
    return std::move(s).error().context(outer);
  };
  // Each row group's columns are gathered and encoded on the worker pool, one
  // column to a piece, and go to the writer in column order: the bytes are
  // those of writing the columns one by one.
  using Encoded = formats::parquet::ParquetWriter::Encoded;
  struct EncodedColumn {
    Status status = ok_status();
    std::unique_ptr<Encoded> chunk;
  };
  size_t rows = table.rows.size();
  for (size_t begin = 0; begin < rows; begin += kRowGroupRows) {
    size_t end = std::min(rows, begin + kRowGroupRows);
    const bool first = begin == 0;
    if (auto s = w.begin_row_group(end - begin); !s) return failed(std::move(s), "Failed to write Parquet batch");
    Status put = ok_status();
    size_t next = 0;
    OrderedPieces<EncodedColumn> columns(2 * parallel_threads(), [&](EncodedColumn& e) {
      const size_t c = next++;
      put = std::move(e.status);
      if (put && first) put = w.set_field_kind(c, kinds[c]);
      if (put) put = w.put_encoded(*e.chunk);
      return put.ok();
    });
    for (size_t c = 0; c < ncols; ++c) {
      bool more = columns.submit([&, c, first, begin, end] {
        EncodedColumn e;
        e.chunk = std::make_unique<Encoded>();
        Column col;
        if (first) {
          FirstPass pass = infer_and_gather(table, c, end);
          kinds[c] = pass.kind;
          col = pass.gathered ? std::move(pass.values) : gather(table, c, pass.kind, begin, end);
        } else {
          col = gather(table, c, kinds[c], begin, end);
        }
        e.status = formats::parquet::ParquetWriter::encode_column(col, *e.chunk);
        return e;
      });
      if (!more) break;
    }
    columns.finish();
    if (!put) return failed(std::move(put), "Failed to write Parquet batch");
    if (auto s = w.end_row_group(); !s) return failed(std::move(s), "Failed to write Parquet batch");
  }
  if (auto s = w.finish(); !s) return failed(std::move(s), "Failed to finalize Parquet file");
  return ok_status();
}

namespace {

// The cell of one stored text (invalid UTF-8 from a foreign writer becomes U+FFFD).
Cell text_cell(std::string_view s) {
  return text::is_valid_utf8(s) ? Cell::string(s) : Cell::string(text::to_valid_utf8(s));
}

// Takes one column's decoded rows for a slice of rows into a cell buffer of
// its own. A dictionary's texts become one cell each, kept in `dict` (shared
// by the column's slices) and copied, not rebuilt, into every row that holds it.
class CellSlice final : public formats::parquet::RowReceiver {
 public:
  CellSlice(ColumnKind kind, std::vector<Cell>& dict) : kind_(kind), dict_(dict) {}
  // Readies the buffer for the slice of n rows that starts at row `first`.
  // Its cells are null: new, or moved out into the rows of an earlier slice.
  void start(size_t first, size_t n) {
    first_ = first;
    cells_.resize(n);
  }
  Cell& at(size_t i) { return cells_[i]; }
  void dictionary(const std::vector<std::string_view>& texts) override {
    dict_.clear();
    dict_.reserve(texts.size());
    for (std::string_view t : texts) dict_.push_back(text_cell(t));
  }
  void rows(const formats::parquet::RowRun& run) override {
    // Every slot is null (nothing to release): cells are made in place.
    Cell* cells = cells_.data() + (run.first - first_);
    size_t k = 0;
    for (size_t i = 0; i < run.count; ++i) {
      if (!run.has_value(i)) continue;
      switch (kind_) {
        case ColumnKind::Boolean: ::new (&cells[i]) Cell(Cell::boolean(run.bools[k] != 0)); break;
        case ColumnKind::Double: ::new (&cells[i]) Cell(Cell::real(run.doubles[k])); break;  // NaN, inf -> null
        case ColumnKind::String:
          if (run.dict_refs) ::new (&cells[i]) Cell(dict_[run.dict_refs[k]]);
          else ::new (&cells[i]) Cell(text_cell(run.texts[k]));
          break;
        case ColumnKind::Other: break;
      }
      ++k;
    }
  }

 private:
  ColumnKind kind_;
  std::vector<Cell>& dict_;
  size_t first_ = 0;
  std::vector<Cell> cells_;
};

// Gives the whole memory pages inside bytes [begin, end) back to the system.
void release_bytes(std::string& bytes, uint64_t begin, uint64_t end) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = reinterpret_cast<uintptr_t>(bytes.data()) + begin;
  uintptr_t to = reinterpret_cast<uintptr_t>(bytes.data()) + end;
  from = (from + page - 1) & ~(page - 1);
  to &= ~(page - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// What the decoded data may use: the budget less the cells the table will
// take (one copy unless `fits` plans more) and the file's own bytes.
Result<uint64_t> decode_allowance(uint64_t total, size_t ncols, uint64_t file_bytes, const ShapeCheck& fits) {
  if (!budget::cells_fit(total, std::max<size_t>(ncols, 1)))
    return AppError("the table is too large for memory").context("Failed to build Parquet reader");
  uint64_t cell_bytes = 0;
  if (fits) {
    auto planned = fits(total, ncols);
    TAVLIN_RETURN_IF_ERROR(planned);
    cell_bytes = planned.value();
  } else {
    cell_bytes = budget::table_bytes(total, ncols);
  }
  const uint64_t max = budget::max_bytes();
  if (cell_bytes > max || file_bytes > max - cell_bytes)
    return AppError("the table is too large for memory").context("Failed to build Parquet reader");
  return max - cell_bytes - file_bytes;
}

// Reads row groups into the rows of a table, a slice of rows at a time: the
// columns decode one slice side by side into cell buffers while the rows of
// the slice before are built from theirs, so no column is held whole. Two
// sets of buffers take turns.
class SliceBuilder {
 public:
  static constexpr size_t kSliceRows = 64 * 1024;
  static constexpr size_t kRowTask = 1024;

  SliceBuilder(const formats::parquet::ParquetFile& pf, Table& t) : t_(t), ncols_(pf.fields().size()), dicts_(ncols_) {
    for (int set = 0; set < 2; ++set) {
      slices_[set].reserve(ncols_);
      for (size_t i = 0; i < ncols_; ++i)
        receivers_[set].push_back(&slices_[set].emplace_back(pf.fields()[i].kind, dicts_[i]));
    }
  }

  // Appends the group's rows to the table (its capacity reserved for them,
  // so rows stay in place), then gives the group's pages back to the system
  // as they are spent: the file's copy need not share the peak with the table.
  Status read_group(formats::parquet::RowGroupReader& reader, std::string& bytes) {
    std::vector<uint64_t> released;  // per decoded column, where its let-go bytes end
    size_t first = 0;    // the next slice's first row in the group
    size_t waiting = 0;  // rows decoded into the other set, not yet built
    for (int cur = 0; reader.rows_left() > 0 || waiting > 0; cur = 1 - cur) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(reader.rows_left(), kSliceRows));
      if (auto st = decode_and_build(reader, cur, first, n, waiting); !st) return st;
      release_spent(reader, bytes, released);
      first += n;
      waiting = n;
    }
    return ok_status();
  }

 private:
  // Decodes n rows from `first` into buffer set `cur` while the `built` rows
  // waiting in the other set become rows of the table, kRowTask rows a task.
  Status decode_and_build(formats::parquet::RowGroupReader& reader, int cur, size_t first, size_t n, size_t built) {
    for (CellSlice& s : slices_[cur]) s.start(first, n);
    const size_t base = t_.rows.size();
    t_.rows.resize(base + built);  // within the capacity reserved: rows stay in place
    std::vector<CellSlice>& done = slices_[1 - cur];
    return reader.read(n, receivers_[cur], (built + kRowTask - 1) / kRowTask, [&](size_t task) {
      const size_t end = std::min(built, (task + 1) * kRowTask);
      for (size_t r = task * kRowTask; r < end; ++r) {
        // Up to the row's last cell that is not null: the rest read as null.
        size_t width = done.size();
        while (width > 0 && done[width - 1].at(r).is_null()) --width;
        Row& row = t_.rows[base + r];
        row.reserve(width);
        for (size_t c = 0; c < width; ++c) row.push_back(std::move(done[c].at(r)));
      }
    });
  }

  // Lets go of the pages each column has read and will not read again.
  static void release_spent(const formats::parquet::RowGroupReader& reader, std::string& bytes,
                            std::vector<uint64_t>& released) {
    const auto spent = reader.spent();
    released.resize(spent.size(), 0);
    for (size_t i = 0; i < spent.size(); ++i) {
      release_bytes(bytes, std::max(spent[i].first, released[i]), spent[i].second);
      released[i] = spent[i].second;
    }
  }

  Table& t_;
  const size_t ncols_;
  std::vector<std::vector<Cell>> dicts_;  // per column, shared by its slices
  std::vector<CellSlice> slices_[2];
  std::vector<formats::parquet::RowReceiver*> receivers_[2];
};

}  // namespace

Result<Table> parquet_to_table(std::string bytes, const ShapeCheck& fits) {
  auto file = formats::parquet::ParquetFile::open(bytes);
  if (!file) return std::move(file).error().context("Failed to open Parquet data");
  const auto& pf = file.value();
  const size_t ncols = pf.fields().size();
  const uint64_t total = pf.total_rows();
  auto allowed = decode_allowance(total, ncols, bytes.size(), fits);
  TAVLIN_RETURN_IF_ERROR(allowed);
  formats::parquet::ByteAllowance allowance(allowed.value());
  Table t;
  if (total == 0) return t;
  t.columns.reserve(ncols);
  // Names reach every reply: a foreign writer's invalid bytes become U+FFFD.
  for (const auto& f : pf.fields()) t.columns.push_back(text::to_valid_utf8(f.name));
  t.rows.reserve(static_cast<size_t>(total));
  SliceBuilder builder(pf, t);
  for (size_t g = 0; g < pf.row_group_count(); ++g) {
    if (pf.row_group_rows(g) == 0) continue;
    auto reader = pf.row_group(g, allowance);
    if (!reader) return std::move(reader).error().context("Error reading Parquet batch");
    if (auto st = builder.read_group(*reader, bytes); !st)
      return std::move(st).error().context("Error reading Parquet batch");
  }
  return t;
}

}  // namespace tavlin::tvl
