// Table <-> Parquet: typing the columns on the way out and rebuilding cells on
// the way in.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/ordered_pieces.h"
#include "base/parallel.h"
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

// Cells of a row group gathered and encoded in one task, about.
constexpr size_t kPieceCells = kTaskCells;

// The values of rows [begin, end) of column c as a column of kind `kind`.
Column gather(const Table& table, size_t c, ColumnKind kind, size_t begin, size_t end) {
  Column col;
  col.kind = kind;
  std::string buf;
  const tavlin::Column& cells = table.column(c);
  const size_t stored = std::clamp(cells.stored(), begin, end);
  col.reserve(stored - begin);
  for (size_t r = begin; r < stored; ++r) push_cell(col, kind, cells[r], buf);
  col.null_tail = end - stored;  // past the stored end: null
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
  const tavlin::Column& cells = table.column(c);
  const size_t n = table.row_count();
  // Rows past the stored end are null: the walk stops there, and they count once.
  const size_t stored = std::min(n, cells.stored());
  bool walked = true;
  for (size_t r = 0; r < stored; ++r) {
    const Cell& cell = cells[r];
    if (inferring && !inference.add(cell)) inferring = false;  // certainly text from here
    if (guessing && r < first_end) {
      if (guess != ColumnKind::Other) {
        push_cell(col, guess, cell, buf);
      } else if (cell.is_null()) {
        ++leading_nulls;
      } else {
        guess = likely_kind(cell);
        col.kind = guess;
        col.reserve(std::min(first_end, stored));
        for (size_t k = 0; k < leading_nulls; ++k) col.push_null();
        push_cell(col, guess, cell, buf);
      }
    }
    if (!inferring) {
      if (guess != ColumnKind::String) guessing = false;
      if (!guessing || r + 1 >= first_end) {
        walked = false;
        break;
      }
    }
  }
  if (walked && stored < n) {
    inference.add(Cell());
    if (guessing && guess != ColumnKind::Other && col.size() < first_end) col.null_tail = first_end - col.size();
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
  // Each row group's columns are gathered and encoded on the worker pool, a
  // run of columns of about kPieceCells cells to a piece (one column when it
  // alone is that long: many short columns would otherwise wake a worker
  // each), and go to the writer in column order: the bytes are those of
  // writing the columns one by one.
  using Encoded = formats::parquet::ParquetWriter::Encoded;
  struct EncodedColumn {
    Status status = ok_status();
    std::unique_ptr<Encoded> chunk;
  };
  using EncodedColumns = std::vector<EncodedColumn>;
  size_t rows = table.row_count();
  for (size_t begin = 0; begin < rows; begin += kRowGroupRows) {
    size_t end = std::min(rows, begin + kRowGroupRows);
    const bool first = begin == 0;
    if (auto s = w.begin_row_group(end - begin); !s) return failed(std::move(s), "Failed to write Parquet batch");
    Status put = ok_status();
    size_t next = 0;
    // Made before the pieces, which use it until they are all taken or dropped.
    auto encode = [&, first, begin, end](size_t c) {
      EncodedColumn e;
      e.chunk = std::make_unique<Encoded>();
      Column col;
      if (first && table.column(c).coded()) {
        // A coded column's type is judged once per distinct value, not per row.
        kinds[c] = kind_of(table::infer_col_type(table, c));
        col = gather(table, c, kinds[c], begin, end);
      } else if (first) {
        FirstPass pass = infer_and_gather(table, c, end);
        kinds[c] = pass.kind;
        col = pass.gathered ? std::move(pass.values) : gather(table, c, pass.kind, begin, end);
      } else {
        col = gather(table, c, kinds[c], begin, end);
      }
      e.status = formats::parquet::ParquetWriter::encode_column(col, *e.chunk);
      return e;
    };
    OrderedPieces<EncodedColumns> columns(2 * parallel_threads(), [&](EncodedColumns& piece) {
      for (EncodedColumn& e : piece) {
        const size_t c = next++;
        put = std::move(e.status);
        if (put && first) put = w.set_field_kind(c, kinds[c]);
        if (put) put = w.put_encoded(*e.chunk);
        if (!put) return false;
      }
      return true;
    });
    const size_t per_piece = std::max<size_t>(1, kPieceCells / std::max<size_t>(1, end - begin));
    for (size_t c = 0; c < ncols; c += per_piece) {
      const size_t upto = std::min(ncols, c + per_piece);
      bool more = columns.submit([&encode, c, upto] {
        EncodedColumns piece;
        piece.reserve(upto - c);
        for (size_t k = c; k < upto; ++k) piece.push_back(encode(k));
        return piece;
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

// Takes one column's decoded rows, in row order, into the column being built.
// Rows of a dictionary-encoded chunk are kept as dictionary indexes and taken
// a batch at a time from a column of the dictionary's values, so that each
// distinct text is looked up once per batch rather than once per row.
class ColumnSink final : public formats::parquet::RowReceiver {
 public:
  explicit ColumnSink(ColumnKind kind) : kind_(kind) {}
  ColumnBuilder& builder() { return b_; }
  // Rows with a value so far.
  size_t values() const { return values_; }
  void dictionary(const std::vector<std::string_view>& texts) override {
    flush();
    ColumnBuilder values;
    values.reserve(texts.size());
    for (std::string_view t : texts) values.push(text_cell(t));
    dict_ = values.finish();
  }
  void rows(const formats::parquet::RowRun& run) override {
    size_t with_value = run.nulls ? 0 : run.count;
    if (run.levels) {
      with_value = 0;
      for (size_t i = 0; i < run.count; ++i) with_value += run.levels[i] == run.max_def;
    }
    values_ += with_value;
    if (with_value == 0) {
      // A run of nulls (the common case of a sparse table) costs nothing.
      flush();
      b_.push_nulls(run.count);
      return;
    }
    if (kind_ == ColumnKind::String && run.dict_refs) {
      size_t k = 0;
      for (size_t i = 0; i < run.count; ++i) refs_.push_back(run.has_value(i) ? run.dict_refs[k++] : kNoRef);
      if (refs_.size() >= kBatch) flush();
      return;
    }
    flush();
    size_t k = 0;
    for (size_t i = 0; i < run.count; ++i) {
      if (!run.has_value(i)) {
        b_.push_nulls(1);
        continue;
      }
      switch (kind_) {
        case ColumnKind::Boolean: b_.push(Cell::boolean(run.bools[k] != 0)); break;
        case ColumnKind::Double: b_.push(Cell::real(run.doubles[k])); break;  // NaN, inf -> null
        case ColumnKind::String: b_.push(text_cell(run.texts[k])); break;
        case ColumnKind::Other: b_.push_nulls(1); break;
      }
      ++k;
    }
  }
  // Takes the dictionary rows waiting.
  void flush() {
    if (refs_.empty()) return;
    b_.append(dict_.gather(refs_), refs_.size());  // an index past the values gives null
    refs_.clear();
  }

 private:
  static constexpr uint32_t kNoRef = UINT32_MAX;
  static constexpr size_t kBatch = 4096;  // rows: a batch's cells stay below the mmap threshold
  ColumnKind kind_;
  tavlin::Column dict_;  // the current chunk's dictionary, one row per value
  std::vector<uint32_t> refs_;
  ColumnBuilder b_;
  size_t values_ = 0;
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

// Reads row groups into the columns of a table, a slice of rows at a time:
// every column decodes straight into its own builder, on the thread that
// decodes it, so no column's decoded values are held apart from its cells.
class ColumnsBuilder {
 public:
  // Rows of a slice: at least kSliceRows, more when the columns are few, so
  // that a long run of nulls is not cut into a great many slices (each wakes
  // the workers twice).
  static constexpr size_t kSliceRows = 64 * 1024;
  static constexpr size_t kSliceCells = size_t{1} << 22;

  ColumnsBuilder(const formats::parquet::ParquetFile& pf, size_t total)
      : total_(total), slice_rows_(std::max(kSliceRows, kSliceCells / std::max<size_t>(pf.fields().size(), 1))) {
    const size_t ncols = pf.fields().size();
    sinks_.reserve(ncols);
    for (size_t i = 0; i < ncols; ++i) receivers_.push_back(&sinks_.emplace_back(pf.fields()[i].kind));
  }

  // Appends the group's rows to the columns, then gives the group's pages
  // back to the system as they are spent: the file's copy need not share the
  // peak with the table.
  Status read_group(formats::parquet::RowGroupReader& reader, std::string& bytes) {
    if (reader.rows_left() > total_ - done_) return AppError("row group larger than the rows left");
    if (reader.nulls_only()) {
      // Its rows are nulls in every column: nothing to read, however many.
      done_ += static_cast<size_t>(reader.rows_left());
      return ok_status();
    }
    std::vector<uint64_t> released;  // per decoded column, where its let-go bytes end
    while (reader.rows_left() > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(reader.rows_left(), slice_rows_));
      if (auto st = reader.read(n, receivers_); !st) return st;
      release_spent(reader, bytes, released);
      done_ += n;
      parallel_for(sinks_.size(), [&](size_t c) { sinks_[c].flush(); });
      for (ColumnSink& s : sinks_) {
        ColumnBuilder& b = s.builder();
        if (b.size() < done_) b.push_nulls(done_ - b.size());  // a field read as nulls
        // A column with values in most rows so far gets room for all of them
        // at once (again when it turned plain and holds cells now); a sparse
        // one grows as its values come, so its nulls cost nothing.
        if (s.values() * 2 > done_) b.reserve(total_);
      }
    }
    return ok_status();
  }

  void put_columns(Table& t) {
    for (size_t c = 0; c < sinks_.size(); ++c) t.put_column(c, sinks_[c].builder().finish());
  }

 private:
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

  const size_t total_;
  const size_t slice_rows_;
  size_t done_ = 0;
  std::vector<ColumnSink> sinks_;
  std::vector<formats::parquet::RowReceiver*> receivers_;
};

using formats::parquet::kMostCells;
// Working memory each row needs in the requests that follow, at the least
// (a row order, a filter's mask): a project whose rows cannot all have it
// would open only to fail at its first sort or filter.
constexpr uint64_t kRowWorkBytes = 8;

// The table of an opened Parquet file of `total` rows; throws std::bad_alloc
// when its cells do not fit the memory budget.
Result<Table> read_table(std::string& bytes, const formats::parquet::ParquetFile& pf, size_t total) {
  // Decoding's own buffers and the texts it hands over stay within what the
  // budget has left beside what is counted.
  formats::parquet::ByteAllowance allowance(budget::free_bytes());
  const size_t ncols = pf.fields().size();
  std::vector<std::string> names;
  names.reserve(ncols);
  // Names reach every reply: a foreign writer's invalid bytes become U+FFFD.
  for (const auto& f : pf.fields()) names.push_back(text::to_valid_utf8(f.name));
  Table t(std::move(names), total);
  ColumnsBuilder builder(pf, total);
  for (size_t g = 0; g < pf.row_group_count(); ++g) {
    if (pf.row_group_rows(g) == 0) continue;
    auto reader = pf.row_group(g, allowance);
    if (!reader) return std::move(reader).error().context("Error reading Parquet batch");
    if (auto st = builder.read_group(*reader, bytes); !st)
      return std::move(st).error().context("Error reading Parquet batch");
  }
  builder.put_columns(t);
  return t;
}

}  // namespace

std::string project_too_large(uint64_t rows, uint64_t cols) {
  return "Project too large: " + std::to_string(rows) + " rows x " + std::to_string(cols) +
         " columns exceed the available memory";
}

Result<Table> parquet_to_table(std::string bytes) {
  auto file = formats::parquet::ParquetFile::open(bytes);
  if (!file) return std::move(file).error().context("Failed to open Parquet data");
  const auto& pf = file.value();
  const size_t ncols = pf.fields().size();
  const uint64_t total = pf.total_rows();
  if (total == 0) return Table();
  uint64_t cells = 0;
  if (total >= UINT32_MAX || __builtin_mul_overflow(total, uint64_t{std::max<size_t>(ncols, 1)}, &cells) ||
      cells > kMostCells)
    return AppError(project_too_large(total, ncols));
  if (total > budget::free_bytes() / kRowWorkBytes) {
    // Recorded so a caller can tell memory already held from a file too large.
    budget::note_refusal(total * kRowWorkBytes);
    return AppError(project_too_large(total, ncols));
  }
  try {
    return read_table(bytes, pf, static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    return AppError(project_too_large(total, ncols));
  }
}

}  // namespace tavlin::tvl
