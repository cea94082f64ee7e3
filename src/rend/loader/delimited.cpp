#include "loader/delimited.h"


#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <span>

#include "base/budget.h"
#include "base/number_text.h"
#include "base/parallel.h"
#include "base/text.h"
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
    rebuilt_ = false;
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
      hit_end_ = true;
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

  // Whether a field ran into the end of the text instead of ending at a
  // delimiter or line break: past that end it might have gone on.
  bool hit_end() const { return hit_end_; }
  // Whether the last field's text was rebuilt in the reader's own buffer
  // (the next field rebuilt overwrites it).
  bool rebuilt() const { return rebuilt_; }
  // Where the text is read next: after start_record(), the record's start.
  size_t position() const { return i_; }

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
        rebuilt_ = true;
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
      rebuilt_ = true;
      return scratch_;
    }
  }

  const char* s_;
  size_t n_;
  size_t i_ = 0;
  char delim_;
  unsigned char stop_[256];
  std::string scratch_;
  bool hit_end_ = false;
  bool rebuilt_ = false;
};

AppError too_many_columns(uint64_t columns) {
  return AppError("File is too large to load (more than " + std::to_string(columns) + " columns)");
}

// Every column whose cells all read as numbers becomes numbers: each column
// is typed and converted on its own task (a task touches only its column).
void convert_numeric_columns(Table& t) {
  parallel_for(t.col_count(), [&](size_t j) { t.convert_column_at(j); });
}

// The rows [0, n) as columns: column j of row r is the row's cell j, null
// where the row is shorter. Each row is emptied once its cells are taken.
std::vector<Column> rows_to_columns(Row* rows, size_t n) {
  size_t width = 0;
  for (size_t r = 0; r < n; ++r) width = std::max(width, rows[r].stored());
  std::vector<ColumnBuilder> b(width);
  for (size_t r = 0; r < n; ++r) {
    std::span<Cell> cells = rows[r].stored_cells();
    for (size_t j = 0; j < cells.size(); ++j) {
      if (b[j].size() < r) b[j].push_nulls(r - b[j].size());
      b[j].push(std::move(cells[j]));
    }
    rows[r] = Row();
  }
  std::vector<Column> out(width);
  for (size_t j = 0; j < width; ++j) out[j] = b[j].finish();
  return out;
}

// What a column's cells in one stretch tell about its type. The loader's
// cells are all text (or null), so a column types as a number exactly when
// it has rows, some cell is non-empty after trimming and every such cell is
// numeric text. While that may hold, its numeric cells are stored as
// numbers at once; `stored` says some were.
struct ColumnScan {
  bool any = false;
  bool numeric = true;
  bool stored = false;
};


// The records of one stretch of the text [from, to), by column.
struct Chunk {
  uint64_t from = 0, to = 0;
  bool starts_text = false;  // its first record is the text's first (the header)
  bool has_header = false;   // the header was read here
  std::vector<std::string> header;
  std::vector<Column> pieces;  // column j of the records after the header
  size_t rows = 0;             // records after the header
  std::vector<ColumnScan> scans;
  size_t widest = 0;
  // Where a last record that ran into the stretch's end starts (it is not
  // among the records: past the end it may go on); `to` when there is none.
  uint64_t tail = 0;
  bool failed = false;  // a record too wide

  size_t records() const { return rows + has_header; }
};

// The same for a stretch already held as pieces: the pieces of the columns
// marked in `undo` are built again from the text.
void restore_pieces(std::string_view text, char delimiter, const std::vector<uint8_t>& undo, Chunk& c) {
  FieldReader reader(text, delimiter);
  std::vector<ColumnBuilder> b(std::min(undo.size(), c.pieces.size()));
  size_t r = 0;
  bool header = c.has_header;
  for (; r < c.rows && reader.start_record(); header = false) {
    size_t j = 0;
    for (bool last = false; !last; ++j) {
      std::string_view v = reader.field(last);
      if (header || j >= b.size() || !undo[j]) continue;
      if (b[j].size() < r) b[j].push_nulls(r - b[j].size());
      b[j].push(Cell::string(v));
    }
    r += !header;
  }
  for (size_t j = 0; j < b.size(); ++j)
    if (undo[j]) c.pieces[j] = b[j].finish();
}

// Room for about one row per line that is not empty (quoted breaks make it a
// little more): empty lines give no record, so they reserve nothing. A text
// of bare CRs counts those.
size_t rows_ahead(std::string_view text) {
  auto ends_line = [&](size_t i) {  // the break at i follows text on its line
    if (i > 0 && text[i - 1] == '\r' && text[i] == '\n') --i;
    return i > 0 && text[i - 1] != '\n' && text[i - 1] != '\r';
  };
  size_t lines = 0;
  bool any_lf = false;
  for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
    any_lf = true;
    lines += ends_line(i);
  }
  if (!any_lf)
    for (size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) lines += ends_line(i);
  return std::min<size_t>(lines + 1, budget::max_cells() / 8);
}

// One record's fields as read: views into the text, or into the record's
// own copy for a field whose text had to be rebuilt ("" in quotes), as the
// reader rebuilds each such field in the same place.
class RecordFields {
 public:
  void clear() {
    fields_.clear();
    copies_.clear();
  }
  void add(std::string_view v, bool rebuilt) {
    if (!rebuilt) {
      fields_.push_back({v.data(), 0, v.size()});
      return;
    }
    fields_.push_back({nullptr, copies_.size(), v.size()});
    copies_.append(v);
  }
  size_t size() const { return fields_.size(); }
  std::string_view operator[](size_t j) const {
    const Field& f = fields_[j];
    return {f.text ? f.text : copies_.data() + f.at, f.size};
  }

 private:
  struct Field {
    const char* text;  // null: in copies_ at `at`
    size_t at, size;
  };
  std::vector<Field> fields_;
  std::string copies_;
};

enum class RecordEnd {
  kWhole,
  kTooWide,  // more than the fields a record may have
  kRanOut,   // ran into the end of the stretch: past it the record may go on
};

// Stage 1: the next record's fields (the caller has found one starts).
// Contract: at most `limit` fields are taken; `may_go_on` says the stretch
// does not end the text, so a record running into its end is not whole.
RecordEnd read_record(FieldReader& reader, uint64_t limit, bool may_go_on, RecordFields& out) {
  out.clear();
  for (bool last = false; !last;) {
    std::string_view v = reader.field(last);
    out.add(v, reader.rebuilt());
    if (out.size() > limit) return RecordEnd::kTooWide;
  }
  return reader.hit_end() && may_go_on ? RecordEnd::kRanOut : RecordEnd::kWhole;
}

// Rows below which a stretch, and a whole table, keep their columns plain: a
// dictionary for each of many short columns costs more than it saves.
constexpr size_t kFewRows = 4096;

// Stage 2: the pieces of a stretch's columns, record by record. Contract:
// each field is typed as it is stored (a number while its column may still
// be numeric, text otherwise) and what it tells about its column's type goes
// into `scans`; a column that turns text after storing numbers is marked for
// restore(). Only whole records come here.
class PieceBuilder {
 public:
  // `ahead`: rows to reserve; `forms`: what the columns already joined show
  // (kCoded, kPlain or unknown per column).
  PieceBuilder(size_t ahead, std::span<const uint8_t> forms) : ahead_(ahead), forms_(forms) {}

  void add(const RecordFields& f, std::vector<ColumnScan>& scans) {
    const size_t width = f.size();
    if (width > scans.size()) scans.resize(width);
    const size_t r = rows_++;
    if (pieces_.size() < width) {
      pieces_.reserve(width);
      while (pieces_.size() < width) open_piece(r);
    }
    for (size_t j = 0; j < width; ++j) {
      ColumnBuilder& b = pieces_[j];
      if (b.size() < r) b.push_nulls(r - b.size());
      const std::string_view v = f[j];
      ColumnScan& scan = scans[j];
      if (!scan.numeric) {
        b.push_text(v);
        continue;
      }
      const std::string_view trimmed = text::trim(v);
      if (trimmed.empty()) {  // says nothing about the type
        b.push_text(v);
        continue;
      }
      scan.any = true;
      if (auto d = num::parse_numeric(trimmed)) {
        scan.stored = true;
        b.push(Cell::real(*d));
      } else {
        scan.numeric = false;
        undo_ = undo_ || scan.stored;
        b.push_text(v);
      }
    }
  }

  // Some column stored numbers and then turned text.
  bool undo() const { return undo_; }

  std::vector<Column> finish() {
    std::vector<Column> out(pieces_.size());
    for (size_t j = 0; j < pieces_.size(); ++j) out[j] = pieces_[j].finish();
    return out;
  }

  static constexpr uint8_t kUnknown = 0, kCoded = 1, kPlain = 2;

 private:
  // A stretch of few records (a wide text) keeps its pieces plain: a
  // dictionary for each of its many short columns costs more than it saves,
  // and the table's columns find the repeats anyway. Otherwise a column the
  // joined rows show plain is read plain, one they show coded is coded, and
  // one not yet judged is judged on a sample of the stretch's first rows, so
  // mostly distinct values are not all looked up in a dictionary first.
  void open_piece(size_t r) {
    const size_t j = pieces_.size();
    const uint8_t form = j < forms_.size() ? forms_[j] : kUnknown;
    const bool plain = ahead_ < kFewRows || form == kPlain;
    pieces_.emplace_back(plain             ? ColumnBuilder::plain_cells()
                         : form == kCoded ? ColumnBuilder::never_judged()
                                          : ColumnBuilder::judged_after(kSampleRows))
        .reserve(ahead_);
    pieces_.back().push_nulls(r);
  }

  static constexpr size_t kSampleRows = 2048;
  const size_t ahead_;
  std::span<const uint8_t> forms_;
  std::vector<ColumnBuilder> pieces_;
  size_t rows_ = 0;
  bool undo_ = false;
};

// Reads the records of `text`, the stretch [out.from, out.to) of a text
// ending at `text_end`, straight into pieces of columns (the header apart):
// one record is held at a time, as views of the text. `forms` is what the
// columns joined so far show.
void parse_chunk(std::string_view text, char delimiter, uint64_t text_end, uint64_t limit,
                 std::span<const uint8_t> forms, Chunk& out, uint64_t& reserved) {
  FieldReader reader(text, delimiter);
  const size_t ahead = rows_ahead(text);
  reserved = ahead;
  out.tail = out.to;
  PieceBuilder pieces(ahead, forms);
  RecordFields fields;
  bool header = out.starts_text;
  while (reader.start_record()) {
    const size_t record_start = reader.position();
    const RecordEnd end = read_record(reader, limit, out.to < text_end, fields);
    if (end == RecordEnd::kTooWide) {
      out.failed = true;
      return;
    }
    if (end == RecordEnd::kRanOut) {
      out.tail = out.from + record_start;
      break;
    }
    out.widest = std::max(out.widest, fields.size());
    if (header) {
      out.has_header = true;
      out.header.reserve(fields.size());
      for (size_t j = 0; j < fields.size(); ++j) out.header.emplace_back(fields[j]);
      header = false;
      continue;
    }
    pieces.add(fields, out.scans);
    ++out.rows;
  }
  out.pieces = pieces.finish();
  if (pieces.undo()) {
    // A column stopped looking numeric part-way: its earlier cells get their text back.
    std::vector<uint8_t> cols(out.scans.size(), 0);
    for (size_t j = 0; j < cols.size(); ++j) {
      cols[j] = !out.scans[j].numeric && out.scans[j].stored;
      if (cols[j]) out.scans[j].stored = false;
    }
    restore_pieces(text, delimiter, cols, out);
  }
}

// Buffers for file ranges, handed from task to task so each thread reuses one.
class BufferPool {
 public:
  std::string take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return {};
    std::string b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void give(std::string b) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(b));
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string>().swap(free_);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// Where records start, found without reading a record: FieldReader's grammar
// reduced to the states that decide whether a line break ends a record.
// A quote opens a quoted field only at a field's start; inside one, a quote
// either ends it or, doubled, stands for one quote; anything after the
// closing quote is unquoted text up to the next delimiter or line break.
enum Lex : uint8_t { kFieldStart, kUnquoted, kQuoted, kQuotedQuote };
constexpr unsigned kLexStates = 4;
constexpr uint64_t kNoStart = UINT64_MAX;

bool is_break(char c) { return c == '\n' || c == '\r'; }

// The first CR or LF in [p, stop), or nullptr.
const char* first_break(const char* p, const char* stop) {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
  const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>((lf ? lf : stop) - p)));
  return cr ? cr : lf;
}

// One way through a stretch: where it is, in which state, and for which of
// the states the stretch may start in (a bit each; ways that meet merge).
struct Way {
  const char* p;
  Lex st;
  unsigned origins;
};

// Moves a way past the next byte that can change its state (or, while
// `find_start`, end a record); the record start after a line break it
// passed, or nullptr.
const char* advance(Way& w, const char* end, char delimiter, bool find_start) {
  if (w.st == kQuoted) {
    const char* q = static_cast<const char*>(std::memchr(w.p, '"', static_cast<size_t>(end - w.p)));
    w.p = q ? q + 1 : end;
    if (q) w.st = kQuotedQuote;
    return nullptr;
  }
  if (w.st != kUnquoted) {
    // A quote opens a quoted field (or, after one inside it, stands for a
    // quote); any other byte reads as it does in unquoted text.
    if (*w.p == '"') {
      w.st = kQuoted;
      ++w.p;
      return nullptr;
    }
    w.st = kUnquoted;
  }
  // Unquoted text: a quote in it is literal, unless a delimiter or line
  // break comes right before it, where it opens a quoted field.
  const char* stop = end;
  if (find_start)
    if (const char* b = first_break(w.p, end)) stop = b;
  const char* q = static_cast<const char*>(std::memchr(w.p, '"', static_cast<size_t>(stop - w.p)));
  if (!q && stop != end) {  // a line break before any quote ends the record
    w.p = stop + 1;
    w.st = kFieldStart;
    return w.p;
  }
  const char* upto = q ? q : end;
  const bool field_start = upto > w.p && (upto[-1] == delimiter || is_break(upto[-1]));
  if (q) {
    if (field_start) w.st = kQuoted;
    w.p = q + 1;
  } else {
    if (field_start) w.st = kFieldStart;
    w.p = end;
  }
  return nullptr;
}

// What a stretch does for each state the text may be in at its start: the
// state at its end, and where its first record after a line break starts
// (kNoStart: none in it).
struct Split {
  Lex end[kLexStates] = {};
  uint64_t start[kLexStates] = {kNoStart, kNoStart, kNoStart, kNoStart};
};

// Follows the stretch `s`, at `offset` in the text, from every state at
// once; the ways meet within a field or two, after which one walk serves all.
Split scan_split(std::string_view s, uint64_t offset, char delimiter) {
  Split out;
  const char* const end = s.data() + s.size();
  Way ways[kLexStates];
  size_t n = 0;
  for (unsigned st = 0; st < kLexStates; ++st) ways[n++] = Way{s.data(), static_cast<Lex>(st), 1u << st};
  auto needs_start = [&](const Way& w) {
    for (unsigned o = 0; o < kLexStates; ++o)
      if ((w.origins >> o & 1) && out.start[o] == kNoStart) return true;
    return false;
  };
  for (;;) {
    size_t k = n;  // the way furthest behind, so ways meet where they agree
    for (size_t i = 0; i < n; ++i)
      if (ways[i].p < end && (k == n || ways[i].p < ways[k].p)) k = i;
    if (k == n) break;
    Way& w = ways[k];
    if (const char* after = advance(w, end, delimiter, needs_start(w)))
      for (unsigned o = 0; o < kLexStates; ++o)
        if ((w.origins >> o & 1) && out.start[o] == kNoStart)
          out.start[o] = offset + static_cast<uint64_t>(after - s.data());
    for (size_t i = 0; i < n; ++i)
      if (i != k && ways[i].p == w.p && ways[i].st == w.st) {
        ways[i].origins |= w.origins;
        w = ways[--n];
        break;
      }
  }
  for (size_t i = 0; i < n; ++i)
    for (unsigned o = 0; o < kLexStates; ++o)
      if (ways[i].origins >> o & 1) out.end[o] = ways[i].st;
  return out;
}

// One read of the text [begin, end) in stretches, with what its stages share.
struct StretchRead {
  const RangeReader& read;
  uint64_t begin, end;
  char delimiter;
  uint64_t limit;  // the most fields a record may have
  BufferPool pool;
  std::atomic<bool> unreadable{false};
  std::atomic<uint64_t> rows_parsed{0}, rows_reserved{0};

  bool stopped() const { return unreadable; }

  // Reads the records of [from, to) into `out`, anew; `forms` as parse_chunk takes them.
  void parse(uint64_t from, uint64_t to, bool starts_text, std::span<const uint8_t> forms, Chunk& out) {
    out = Chunk();
    out.from = from;
    out.to = to;
    out.starts_text = starts_text;
    std::string buf = pool.take();
    auto view = read(from, to, buf, true);
    if (!view) {
      unreadable = true;
      out.failed = true;
    } else {
      uint64_t reserved = 0;
      parse_chunk(*view, delimiter, end, limit, forms, out, reserved);
      rows_parsed += out.records();
      rows_reserved += reserved;
    }
    pool.give(std::move(buf));
  }
};

// Where the records start that split the text into stretches of about
// `chunk_bytes`, the text's start first and its end appended. Each stretch
// is scanned on its own on several threads for every state the text may be
// in where it starts; chaining the states from the text's start then picks
// the starts a row-by-row read finds, so no guess can go wrong. A record
// longer than a stretch joins the stretches it spans. Empty when a range
// cannot be read.
std::vector<uint64_t> record_starts(StretchRead& r, size_t chunk_bytes) {
  const uint64_t nominal = (r.end - r.begin + chunk_bytes - 1) / chunk_bytes;
  std::vector<Split> splits(nominal);
  if (nominal > 1) {
    parallel_for(nominal, [&](size_t k) {
      const uint64_t from = r.begin + k * chunk_bytes, to = std::min<uint64_t>(from + chunk_bytes, r.end);
      std::string buf = r.pool.take();
      if (auto view = r.read(from, to, buf, false))
        splits[k] = scan_split(*view, from, r.delimiter);
      else
        r.unreadable = true;
      r.pool.give(std::move(buf));
    });
    if (r.unreadable) return {};
  }
  std::vector<uint64_t> starts{r.begin};
  Lex st = kFieldStart;
  for (size_t k = 0; k < nominal; ++k) {
    const uint64_t s = splits[k].start[st];
    if (k > 0 && s != kNoStart && s > starts.back() && s < r.end) starts.push_back(s);
    st = splits[k].end[st];
  }
  starts.push_back(r.end);
  return starts;
}

// A column is numeric when it is so in every stretch. `scans` gathers what
// the stretches read so far tell.
void add_scans(std::vector<ColumnScan>& scans, const Chunk& c) {
  if (c.records() == 0) return;
  if (c.scans.size() > scans.size()) scans.resize(c.scans.size());
  for (size_t k = 0; k < c.scans.size(); ++k) {
    scans[k].any = scans[k].any || c.scans[k].any;
    scans[k].numeric = scans[k].numeric && c.scans[k].numeric;
  }
}

bool numeric_so_far(const std::vector<ColumnScan>& scans, size_t k) {
  return k < scans.size() && scans[k].numeric && scans[k].any;
}

// The stretches are read a batch at a time and each batch is added to the
// columns while the next is read, so only two batches are ever held as
// pieces besides them.
class ColumnJoin {
 public:
  ColumnJoin(StretchRead& r, const std::vector<uint64_t>& starts) : r_(r), starts_(starts) {}

  // Reads every stretch into the columns. False when the row-by-row read must
  // decide (a record too wide, stretches that do not join up) or a range
  // cannot be read; `error` when the columns pass the memory budget. Each
  // pass over the pool reads a batch while the batch read before is added to
  // the columns.
  bool run(DelimitedRecords& rec, std::optional<AppError>& error) {
    try {
      return read_all(rec);
    } catch (const std::bad_alloc&) {
      error = AppError("File is too large to load");
      return true;
    }
  }

 private:
  bool read_all(DelimitedRecords& rec) {
    const size_t n = starts_.size() - 1;
    chunks_.resize(n);
    const size_t batch = batch_size();
    size_t ready = 0, ready_to = 0;  // the batch read and not yet added: [ready, ready_to)
    for (size_t from = 0; from < n || ready < ready_to; from = std::min(n, from + batch)) {
      const size_t to = std::min(n, from + batch);
      const size_t columns = open_columns(ready, ready_to);
      const size_t per_task = columns_per_task(rows_in(ready, ready_to));
      const size_t appends = (columns + per_task - 1) / per_task;
      parallel_for(appends + (to - from), [&](size_t i) {
        if (i < appends) {
          for (size_t k = i * per_task; k < std::min(columns, (i + 1) * per_task); ++k) append_column(k, ready, ready_to);
          return;
        }
        const size_t j = from + (i - appends);
        if (!r_.stopped()) r_.parse(starts_[j], starts_[j + 1], j == 0, forms_, chunks_[j]);
      });
      close_batch(ready, ready_to);
      ready = ready_to = from;
      if (from < to) {
        if (!check(from, to) || !restore(from, to)) return false;
        if (from == 0) reserve(to);
        ready_to = to;
      }
    }
    if (!rebuild_flipped()) return false;
    if (!header_seen_) return true;  // no record at all
    rec.has_header = true;
    rec.header = std::move(header_);
    rec.widest = widest_;
    rec.rows = rows_;
    rec.columns.resize(columns_.size());
    const size_t per_task = columns_per_task(rows_);
    parallel_for((columns_.size() + per_task - 1) / per_task, [&](size_t i) {
      for (size_t j = i * per_task; j < std::min(columns_.size(), (i + 1) * per_task); ++j) {
        columns_[j].push_nulls(rows_ - columns_[j].size());
        rec.columns[j] = columns_[j].finish();
      }
    });
    return true;
  }

  // Whether the stretches [from, to) hold the text's records as a row-by-row
  // read gives them: each ends where its last record ends, and the header
  // is read as such (when the first stretch holds only empty lines, the
  // first stretch with a record is read again for it).
  bool check(size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      Chunk& c = chunks_[j];
      if (r_.stopped() || c.failed) return false;
      if (c.records() > 0 && c.starts_text == header_seen_) r_.parse(c.from, c.to, !header_seen_, forms_, c);
      if (r_.stopped() || c.failed || c.tail != c.to) return false;
      header_seen_ = header_seen_ || c.records() > 0;
      add_scans(scans_, c);
    }
    return true;
  }

  // Stretches of the batch that stored numbers in a column found not numeric
  // by now read that column's text again.
  bool restore(size_t from, size_t to) {
    auto undo = [&](const Chunk& c, size_t k) { return c.scans[k].stored && !numeric_so_far(scans_, k); };
    parallel_for(to - from, [&](size_t i) {
      Chunk& c = chunks_[from + i];
      if (c.records() == 0) return;
      std::vector<uint8_t> cols(c.scans.size(), 0);
      bool any = false;
      for (size_t k = 0; k < cols.size(); ++k) any |= (cols[k] = undo(c, k));
      if (any) reread(c, cols);
    });
    return !r_.unreadable;
  }

  // Builds the pieces of the columns marked in `cols` again from the stretch's text.
  void reread(Chunk& c, const std::vector<uint8_t>& cols) {
    std::string buf = r_.pool.take();
    if (auto view = r_.read(c.from, c.to, buf, true))
      restore_pieces(*view, r_.delimiter, cols, c);
    else
      r_.unreadable = true;
    r_.pool.give(std::move(buf));
  }

  // Stretches of a batch: one per thread, as the batch before is added to
  // the columns beside them.
  static size_t batch_size() { return std::max<size_t>(8, parallel_threads()); }

  // Columns of `rows` rows one task takes: about kTaskCells cells.
  static size_t columns_per_task(size_t rows) { return std::max<size_t>(1, kTaskCells / std::max<size_t>(1, rows)); }

  size_t rows_in(size_t from, size_t to) const {
    size_t rows = 0;
    for (size_t j = from; j < to; ++j) rows += chunks_[j].rows;
    return rows;
  }

  // Room for the rows the whole text likely holds, judged from the first batch.
  void reserve(size_t to) {
    size_t rows = 0;
    for (size_t j = 0; j < to; ++j) rows += chunks_[j].rows;
    const uint64_t read = starts_[to] - starts_[0], all = starts_.back() - starts_[0];
    if (read == 0 || rows == 0) return;
    const double guess = static_cast<double>(rows) * static_cast<double>(all) / static_cast<double>(read) * 1.02;
    expected_ = static_cast<size_t>(std::min(guess, static_cast<double>(budget::max_cells())));
  }

  ColumnBuilder& column(size_t j) {
    while (columns_.size() <= j) {
      // A column of few rows takes its first piece's room as it is.
      if (few_rows()) columns_.emplace_back(ColumnBuilder::plain_cells());
      else columns_.emplace_back().reserve(expected_);
      columns_.back().push_nulls(rows_);
    }
    return columns_[j];
  }

  // A table of few rows keeps its columns plain, as its stretches are: a
  // dictionary per short column costs more than it saves.
  bool few_rows() const { return expected_ < kFewRows; }

  // Takes the header and widths of the batch [from, to) and opens every
  // column it has; how many columns there are then.
  size_t open_columns(size_t from, size_t to) {
    if (from == to) return 0;
    size_t width = 0;
    for (size_t j = from; j < to; ++j) {
      Chunk& c = chunks_[j];
      if (c.records() == 0) continue;
      widest_ = std::max(widest_, c.widest);
      if (c.has_header) header_ = std::move(c.header);
      width = std::max(width, c.pieces.size());
    }
    columns_.reserve(width);
    for (size_t k = 0; k < width; ++k) column(k);
    if (numbers_.size() < width) numbers_.resize(width, 0);
    return columns_.size();
  }

  // Adds column k's pieces of the batch [from, to) to it, freeing them.
  void append_column(size_t k, size_t from, size_t to) {
    size_t at = rows_;
    for (size_t j = from; j < to; ++j) {
      Chunk& c = chunks_[j];
      if (c.rows == 0) continue;
      if (k < c.pieces.size() && c.pieces[k].stored() > 0) {
        columns_[k].push_nulls(at - columns_[k].size());
        columns_[k].append(std::move(c.pieces[k]), c.rows);
        if (k < c.scans.size() && c.scans[k].stored) numbers_[k] = 1;
      }
      at += c.rows;
    }
  }

  // After the batch [from, to) was added: its rows counted, the forms its
  // columns show passed to the stretches read next.
  void close_batch(size_t from, size_t to) {
    if (from == to) return;
    for (size_t j = from; j < to; ++j) {
      rows_ += chunks_[j].rows;
      chunks_[j].pieces = {};
      chunks_[j].header = {};
    }
    forms_.resize(columns_.size());
    for (size_t k = 0; k < columns_.size(); ++k)
      forms_[k] = columns_[k].plain()                           ? PieceBuilder::kPlain
                  : columns_[k].size() >= ColumnBuilder::kJudgeRows ? PieceBuilder::kCoded
                                                                    : PieceBuilder::kUnknown;
  }

  // A column that took numbers from an earlier batch and proved not numeric
  // in a later one is read again from every stretch as text.
  bool rebuild_flipped() {
    std::vector<uint8_t> cols(numbers_.size(), 0);
    bool any = false;
    for (size_t k = 0; k < cols.size(); ++k) any |= (cols[k] = numbers_[k] && !numeric_so_far(scans_, k));
    if (!any) return true;
    for (size_t k = 0; k < cols.size(); ++k)
      if (cols[k]) columns_[k] = ColumnBuilder();
    const size_t n = chunks_.size(), batch = batch_size();
    size_t at = 0;
    for (size_t from = 0; from < n; from += batch) {
      const size_t to = std::min(n, from + batch);
      parallel_for(to - from, [&](size_t i) {
        Chunk& c = chunks_[from + i];
        if (c.records() == 0) return;
        c.pieces.assign(cols.size(), Column());
        reread(c, cols);
      });
      if (r_.unreadable) return false;
      parallel_for(cols.size(), [&](size_t k) {
        if (!cols[k]) return;
        size_t row = at;
        for (size_t j = from; j < to; ++j) {
          Chunk& c = chunks_[j];
          if (c.rows == 0) continue;
          columns_[k].push_nulls(row - columns_[k].size());
          columns_[k].append(c.pieces[k], c.rows);
          row += c.rows;
        }
      });
      for (size_t j = from; j < to; ++j) {
        at += chunks_[j].rows;
        chunks_[j].pieces = {};
      }
    }
    return true;
  }

  StretchRead& r_;
  const std::vector<uint64_t>& starts_;
  std::vector<Chunk> chunks_;
  std::vector<ColumnScan> scans_;
  std::vector<ColumnBuilder> columns_;
  std::vector<uint8_t> numbers_;  // per column: some batch added numbers
  std::vector<uint8_t> forms_;    // per column: how the rows joined so far are held
  std::vector<std::string> header_;
  bool header_seen_ = false;
  size_t rows_ = 0, widest_ = 0, expected_ = 0;
};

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

  std::vector<Row> rows;
  rows.reserve(rows_ahead(text));

  // Cells and rows held so far, checked against the budget as they grow.
  const uint64_t max_bytes = budget::max_bytes();
  uint64_t bytes = 0;
  size_t hint = out.widest;
  while (reader.start_record()) {
    Row& row = rows.emplace_back();
    row.reserve(hint);
    for (bool last = false; !last;) {
      row.push_back(Cell::string(reader.field(last)));
      if (row.stored() > limit) return too_many_columns(limit);
    }
    if (row.stored() > out.widest) out.widest = row.stored();
    hint = row.stored();
    bytes += sizeof(Row) + row.capacity() * sizeof(Cell);
    if (bytes > max_bytes) return AppError("File is too large to load");
  }
  out.rows = rows.size();
  out.columns = rows_to_columns(rows.data(), rows.size());
  return out;
}

ChunkedRead read_delimited_chunks(const RangeReader& read, uint64_t begin, uint64_t end, char delimiter,
                                  size_t chunk_bytes) {
  ChunkedRead result;
  if (begin >= end) return result;
  StretchRead r{read, begin, end, delimiter, max_text_columns(), {}, {}, {}, {}};
  const std::vector<uint64_t> starts = record_starts(r, std::max<size_t>(chunk_bytes, 1));
  if (!starts.empty()) {
    ColumnJoin join(r, starts);
    if (!join.run(result.records, result.error)) {
      // A record too wide (or stretches that do not join up): the row-by-row
      // read decides.
      result.redo = !r.unreadable;
      result.records = DelimitedRecords();
    }
    r.pool.clear();
  }
  result.unreadable = r.unreadable;
  result.rows_parsed = r.rows_parsed;
  result.rows_reserved = r.rows_reserved;
  return result;
}

namespace {

// The table of the records: names, numeric columns converted (unless the
// reader did it already). A record with fewer fields stays short: its missing
// cells read as null.
Result<Table> records_table(DelimitedRecords& rec, bool converted) {
  if (!rec.has_header) return Table();
  size_t width = rec.widest;
  std::vector<std::string> names = std::move(rec.header);
  while (names.size() < width) names.push_back("Column" + std::to_string(names.size() + 1));
  Table t(deduplicate_names(names), rec.rows);
  t.data = std::move(rec.columns);
  rec = DelimitedRecords();
  if (!converted) convert_numeric_columns(t);
  return t;
}

}  // namespace

Result<Table> delimited_table(std::string text, char delimiter, size_t chunk_bytes) {
  const std::string_view all(text);
  RangeReader in_memory = [all](uint64_t from, uint64_t to, std::string&, bool) -> std::optional<std::string_view> {
    return all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  };
  ChunkedRead read = read_delimited_chunks(in_memory, 0, all.size(), delimiter, chunk_bytes);
  if (!read.redo) {
    std::string().swap(text);
    if (read.error) return std::move(*read.error);
    return records_table(read.records, true);
  }
  // A record too wide: read again row by row, which stops at the first such
  // record with its own failure.
  auto records = read_delimited(text, delimiter);
  TAVLIN_RETURN_IF_ERROR(records);
  std::string().swap(text);  // the cells hold their own copies
  return records_table(*records, false);
}

std::optional<Result<Table>> delimited_file_table(const encoding::TextFile& file, char delimiter,
                                                  size_t chunk_bytes) {
  if (!file.ranged()) return std::nullopt;
  RangeReader from_file = [&file](uint64_t from, uint64_t to, std::string& buf,
                                  bool whole_records) -> std::optional<std::string_view> {
    // Such ranges start at the text's start or after a line break, so each
    // is valid UTF-8 on its own exactly when the text is.
    if (!file.read_range(from, to, buf) || (whole_records && !text::is_valid_utf8(buf))) return std::nullopt;
    return std::string_view(buf);
  };
  ChunkedRead read = read_delimited_chunks(from_file, file.body_offset(), file.size(), delimiter, chunk_bytes);
  if (read.unreadable || read.redo) return std::nullopt;
  if (read.error) return Result<Table>(std::move(*read.error));
  return records_table(read.records, true);
}

}  // namespace tavlin::table
