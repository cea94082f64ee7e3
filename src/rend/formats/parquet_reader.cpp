#include "formats/parquet_reader.h"

#include <algorithm>

#include "base/budget.h"
#include "base/parallel.h"
#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

using thrift::DecodeError;
using thrift::Reader;

// One column chunk's pages, decoded one at a time as rows are asked for.
class ChunkDecoder {
 public:
  ChunkDecoder(std::string_view file, const Leaf& leaf, const ChunkMeta& ch, int64_t rows, ByteAllowance& allowance)
      : leaf_(leaf), codec_(ch.codec), rows_(rows), dict_(leaf.kind, allowance),
        dict_buf_(allowance), page_buf_(allowance), vals_(leaf.kind, allowance) {
    if (ch.external) throw DecodeError("column data in another file");
    if (!ch.present) throw DecodeError("column metadata missing");
    int64_t start = ch.data_offset;
    if (ch.dict_offset > 0 && ch.dict_offset < start) start = ch.dict_offset;
    if (start < 4 || ch.size < 0 || static_cast<uint64_t>(start) > file.size() ||
        static_cast<uint64_t>(ch.size) > file.size() - static_cast<uint64_t>(start))
      throw DecodeError("column chunk outside the file");
    begin_ = static_cast<uint64_t>(start);
    chunk_ = file.substr(static_cast<size_t>(start), static_cast<size_t>(ch.size));
  }

  // The file's bytes from the chunk's start up to the next page.
  std::pair<uint64_t, uint64_t> spent() const { return {begin_, begin_ + pos_}; }

  // Hands the next n rows to `to`: the rest of the current page, then as many
  // pages as it takes.
  void next(size_t n, RowReceiver& to) {
    while (n > 0) {
      if (page_at_ == page_.count) load_page(to);
      size_t k = std::min(n, page_.count - page_at_);
      RowRun run = page_;
      run.first = page_.first + page_at_;
      size_t values = k;
      if (page_levels_) {
        // The levels of these rows only, in a buffer of the thread's.
        static thread_local std::vector<uint32_t> levels;
        k = std::min(k, kLevelRows);
        levels.resize(k);
        levels_.read(k, levels.data());
        run.levels = levels.data();
        values = 0;
        for (size_t i = 0; i < k; ++i) values += run.levels[i] == run.max_def;
      }
      run.count = k;
      if (run.bools) run.bools += value_at_;
      if (run.doubles) run.doubles += value_at_;
      if (run.texts) run.texts += value_at_;
      if (run.dict_refs) run.dict_refs += value_at_;
      to.rows(run);
      page_at_ += k;
      value_at_ += values;
      n -= k;
    }
  }

 private:
  // Reads pages until a data page with rows is decoded into page_.
  void load_page(RowReceiver& to) {
    for (;;) {
      if (pos_ >= chunk_.size()) throw DecodeError("column chunk ends early");
      Reader r(chunk_.substr(pos_));
      PageHeader h = read_page_header(r);
      pos_ += r.position();
      if (static_cast<size_t>(h.compressed) > chunk_.size() - pos_) throw DecodeError("page past the end of its chunk");
      std::string_view raw = chunk_.substr(pos_, static_cast<size_t>(h.compressed));
      pos_ += static_cast<size_t>(h.compressed);
      if (h.type == kPageDictionary) {
        if (h.num_values < 0) throw DecodeError("bad dictionary size");
        decompress(codec_, raw, static_cast<size_t>(h.uncompressed), dict_buf_);
        dict_.clear();
        Cursor c{dict_buf_.data};
        decode_plain(leaf_.kind, c, static_cast<size_t>(h.num_values), dict_);
        have_dict_ = true;
        dict_given_ = false;
        continue;
      }
      if (h.type != kPageData && h.type != kPageDataV2) continue;  // index pages and others
      if (h.num_values < 0 || h.num_values > rows_ - done_) throw DecodeError("page holds more values than rows");
      decode_data_page(h, raw, to);
      if (page_.count > 0) return;
    }
  }

  void decode_data_page(const PageHeader& h, std::string_view raw, RowReceiver& to) {
    size_t n = static_cast<size_t>(h.num_values);
    std::string_view values_data, def_data;
    if (h.type == kPageData) {
      decompress(codec_, raw, static_cast<size_t>(h.uncompressed), page_buf_);
      Cursor c{page_buf_.data};
      if (leaf_.max_def > 0) {
        uint32_t len = le32(c.take(4).data());
        def_data = c.take(len);
      }
      values_data = std::string_view(page_buf_.data).substr(c.pos);
    } else {
      if (h.def_len < 0 || h.rep_len < 0 ||
          static_cast<uint64_t>(h.def_len) + static_cast<uint64_t>(h.rep_len) > raw.size() ||
          static_cast<int64_t>(h.def_len) + h.rep_len > h.uncompressed)
        throw DecodeError("bad level sizes");
      def_data = raw.substr(static_cast<size_t>(h.rep_len), static_cast<size_t>(h.def_len));
      std::string_view body = raw.substr(static_cast<size_t>(h.rep_len) + static_cast<size_t>(h.def_len));
      size_t body_size = static_cast<size_t>(h.uncompressed - h.def_len - h.rep_len);
      decompress(h.v2_compressed ? codec_ : kCodecUncompressed, body, body_size, page_buf_);
      values_data = page_buf_.data;
    }
    RowRun run;
    run.first = static_cast<size_t>(done_);
    run.count = n;
    size_t defined = n;
    if (leaf_.max_def > 0) {
      int width = 32 - __builtin_clz(static_cast<uint32_t>(leaf_.max_def));
      // Kept in their compact form and decoded as the rows are handed over
      // (the file's bytes behind this page may be let go before then).
      level_bytes_.assign(def_data);
      run.max_def = static_cast<uint32_t>(leaf_.max_def);
      defined = HybridReader(level_bytes_, width).count(n, run.max_def);
      levels_ = HybridReader(level_bytes_, width);
    }
    page_levels_ = leaf_.max_def > 0;
    if (leaf_.kind == ColumnKind::String && is_dictionary_encoding(h.encoding)) {
      if (!have_dict_) throw DecodeError("dictionary page missing");
      decode_dictionary_indices(values_data, defined, dict_.strs.size(), scratch_);
      if (!dict_given_) {
        to.dictionary(dict_.strs);
        dict_given_ = true;
      }
      run.dict_refs = scratch_.data();
    } else {
      vals_.clear();
      decode_values(leaf_.kind, h.encoding, values_data, defined, have_dict_ ? &dict_ : nullptr, vals_, scratch_);
      if (vals_.size() != defined) throw DecodeError("value count mismatch");
      switch (leaf_.kind) {
        case ColumnKind::Boolean: run.bools = vals_.bools.data(); break;
        case ColumnKind::Double: run.doubles = vals_.doubles.data(); break;
        case ColumnKind::String: run.texts = vals_.strs.data(); break;
        case ColumnKind::Other: break;
      }
    }
    page_ = run;
    page_at_ = 0;
    value_at_ = 0;
    done_ += h.num_values;
  }

  Leaf leaf_;
  int32_t codec_;
  int64_t rows_;
  uint64_t begin_ = 0;  // where the chunk starts in the file
  std::string_view chunk_;
  size_t pos_ = 0;
  int64_t done_ = 0;  // rows of the pages decoded so far
  Values dict_;
  bool have_dict_ = false;
  // Whether the receiver holds the current dictionary's texts (handed over,
  // and charged, once a page uses them).
  bool dict_given_ = false;
  PageBuffer dict_buf_, page_buf_;
  Values vals_;
  static constexpr size_t kLevelRows = 64 * 1024;
  std::string level_bytes_;
  HybridReader levels_;  // the current page's definition levels, from the next row on
  bool page_levels_ = false;
  std::vector<uint32_t> scratch_;
  RowRun page_;          // the current data page's rows
  size_t page_at_ = 0;   // its rows handed over so far
  size_t value_at_ = 0;  // and their values
};

namespace {

// Appends the rows to a whole column: a dictionary's texts are stored once,
// when a page first uses them, and the rows refer to them. The texts kept are
// taken from the allowance.
class ColumnFiller final : public RowReceiver {
 public:
  ColumnFiller(Column& out, ByteAllowance& allowance) : out_(out), allowance_(allowance) {}
  void dictionary(const std::vector<std::string_view>& texts) override {
    uint64_t cost = 0;
    for (std::string_view t : texts) cost += kept_cost(t.size());
    spend(allowance_, cost);
    out_.share_texts();
    dict_base_ = out_.text_count();
    for (std::string_view t : texts) out_.add_text(t);
  }
  void rows(const RowRun& run) override {
    if (out_.kind == ColumnKind::String && run.texts) {
      size_t values = run.count;
      if (run.levels) {
        values = 0;
        for (size_t i = 0; i < run.count; ++i) values += run.has_value(i);
      }
      uint64_t cost = 0;
      for (size_t i = 0; i < values; ++i) cost += kept_cost(run.texts[i].size());
      spend(allowance_, cost);
    }
    size_t k = 0;
    for (size_t i = 0; i < run.count; ++i) {
      if (!run.has_value(i)) {
        out_.push_null();
        continue;
      }
      switch (out_.kind) {
        case ColumnKind::Boolean: out_.push_bool(run.bools[k]); break;
        case ColumnKind::Double: out_.push_double(run.doubles[k]); break;
        case ColumnKind::String:
          if (run.dict_refs) out_.push_ref(dict_base_ + run.dict_refs[k]);
          else out_.push_string(run.texts[k]);
          break;
        case ColumnKind::Other: out_.push_null(); break;
      }
      ++k;
    }
  }

 private:
  Column& out_;
  ByteAllowance& allowance_;
  size_t dict_base_ = 0;
};

}  // namespace

RowGroupReader::RowGroupReader(RowGroupReader&&) noexcept = default;
RowGroupReader& RowGroupReader::operator=(RowGroupReader&&) noexcept = default;
RowGroupReader::~RowGroupReader() = default;

Status RowGroupReader::read(size_t n, const std::vector<RowReceiver*>& receivers) {
  return read(n, receivers, 0, [](size_t) {});
}

Status RowGroupReader::read(size_t n, const std::vector<RowReceiver*>& receivers, size_t side_tasks,
                            const std::function<void(size_t)>& side) {
  n = static_cast<size_t>(std::min<uint64_t>(n, left_));
  try {
    // Columns are independent: decode them side by side, the longer tasks first.
    const size_t columns = decoders_.size();
    parallel_for(columns + side_tasks, [&](size_t i) {
      if (i >= columns) side(i - columns);
      else if (decoders_[i]) decoders_[i]->next(n, *receivers[i]);
    });
  } catch (const DecodeError& e) {
    return AppError(e.what());
  }
  left_ -= n;
  return ok_status();
}

std::vector<std::pair<uint64_t, uint64_t>> RowGroupReader::spent() const {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (const auto& d : decoders_)
    if (d) ranges.push_back(d->spent());
  return ranges;
}

Result<ParquetFile> ParquetFile::open(std::string_view bytes) {
  auto meta = read_file_metadata(bytes);
  TAVLIN_RETURN_IF_ERROR(meta);
  ParquetFile pf;
  pf.bytes_ = bytes;
  pf.meta_ = std::move(meta).value();
  return pf;
}

uint64_t ParquetFile::total_rows() const {
  uint64_t n = 0;
  for (const RowGroupMeta& g : meta_.groups) n += static_cast<uint64_t>(g.rows);
  return n;
}

Result<RowGroupReader> ParquetFile::row_group(size_t gi, ByteAllowance& allowance) const {
  const RowGroupMeta& g = meta_.groups[gi];
  RowGroupReader reader;
  reader.left_ = static_cast<uint64_t>(g.rows);
  reader.decoders_.resize(meta_.fields.size());
  try {
    for (size_t f = 0; f < meta_.fields.size(); ++f) {
      const Leaf& leaf = meta_.leaves[meta_.field_leaf[f]];
      if (leaf.kind == ColumnKind::Other) continue;
      reader.decoders_[f] =
          std::make_unique<ChunkDecoder>(bytes_, leaf, g.chunks[meta_.field_leaf[f]], g.rows, allowance);
    }
  } catch (const DecodeError& e) {
    return AppError(e.what());
  }
  return reader;
}

Result<std::vector<Column>> ParquetFile::read_row_group(size_t gi, ByteAllowance& allowance) const {
  const RowGroupMeta& g = meta_.groups[gi];
  // Whole columns hold every row, nulls included.
  if (!budget::cells_fit(static_cast<uint64_t>(g.rows), std::max<size_t>(meta_.fields.size(), 1)))
    return AppError("row group too large for memory");
  auto reader = row_group(gi, allowance);
  TAVLIN_RETURN_IF_ERROR(reader);
  std::vector<Column> cols(meta_.fields.size());
  std::vector<ColumnFiller> fillers;
  std::vector<RowReceiver*> receivers;
  fillers.reserve(cols.size());
  for (size_t f = 0; f < cols.size(); ++f) {
    Column& c = cols[f];
    c.kind = meta_.leaves[meta_.field_leaf[f]].kind;
    if (c.kind == ColumnKind::Other) c.valid.assign(static_cast<size_t>(g.rows), 0);
    else c.reserve(static_cast<size_t>(g.rows));
    receivers.push_back(&fillers.emplace_back(c, allowance));
  }
  auto st = reader->read(static_cast<size_t>(g.rows), receivers);
  TAVLIN_RETURN_IF_ERROR(st);
  return cols;
}

}  // namespace tavlin::formats::parquet
