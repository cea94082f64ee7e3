#include "formats/parquet_reader.h"

#include <algorithm>

#include "base/parallel.h"
#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

using thrift::DecodeError;
using thrift::Reader;

// One column chunk's pages, decoded one at a time as rows are asked for.
// Not movable: its readers view buffers it holds.
class ChunkDecoder {
 public:
  ChunkDecoder(std::string_view file, const Leaf& leaf, const ChunkMeta& ch, int64_t rows, ByteAllowance& allowance)
      : leaf_(leaf), codec_(ch.codec), rows_(rows), dict_(leaf.kind, allowance),
        dict_buf_(allowance), page_buf_(allowance), whole_(leaf.kind, allowance) {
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
  ChunkDecoder(const ChunkDecoder&) = delete;
  ChunkDecoder& operator=(const ChunkDecoder&) = delete;

  // The file's bytes from the chunk's start up to the next page.
  std::pair<uint64_t, uint64_t> spent() const { return {begin_, begin_ + pos_}; }

  // Hands the next n rows to `to`: the rest of the current page, then as many
  // pages as it takes.
  void next(size_t n, RowReceiver& to) {
    // Levels and values of a slice, in buffers of the thread's.
    static thread_local std::vector<uint32_t> levels;
    static thread_local ValueSlice slice;
    while (n > 0) {
      if (page_at_ == page_rows_) load_page(to);
      size_t k = std::min(n, page_rows_ - page_at_);
      RowRun run;
      run.first = page_first_ + page_at_;
      run.max_def = static_cast<uint32_t>(leaf_.max_def);
      size_t values = k;
      uint32_t level = 0;
      if (!page_levels_) {
        k = std::min(k, kSliceRows);
        values = k;
      } else if (const uint64_t same = levels_.repeated(level)) {
        // Rows of one level: all null or all with a value, in one go.
        k = static_cast<size_t>(std::min<uint64_t>(k, same));
        if (level == run.max_def) k = std::min(k, kSliceRows);
        levels_.count(k, level);
        run.nulls = level != run.max_def;
        values = run.nulls ? 0 : k;
      } else {
        k = std::min(k, kSliceRows);
        levels.resize(k);
        levels_.read(k, levels.data());
        run.levels = levels.data();
        values = 0;
        for (size_t i = 0; i < k; ++i) values += run.levels[i] == run.max_def;
      }
      run.count = k;
      if (values > 0) values_.read(values, run, slice);
      to.rows(run);
      page_at_ += k;
      n -= k;
    }
  }

 private:
  // Reads pages until a data page with rows is set up.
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
        // A chunk's dictionary holds the values its rows use: no more than
        // the rows (its decoded form may take several times its page).
        if (h.num_values < 0 || h.num_values > rows_) throw DecodeError("bad dictionary size");
        decompress(codec_, raw, static_cast<size_t>(h.uncompressed), dict_buf_);
        dict_.clear();
        Cursor c{dict_buf_.view()};
        decode_plain(leaf_.kind, c, static_cast<size_t>(h.num_values), dict_);
        have_dict_ = true;
        dict_given_ = false;
        continue;
      }
      if (h.type != kPageData && h.type != kPageDataV2) continue;  // index pages and others
      if (h.num_values < 0 || h.num_values > rows_ - done_) throw DecodeError("page holds more values than rows");
      start_data_page(h, raw, to);
      if (page_rows_ > 0) return;
    }
  }

  void start_data_page(const PageHeader& h, std::string_view raw, RowReceiver& to) {
    const size_t n = static_cast<size_t>(h.num_values);
    std::string_view values_data, def_data;
    if (h.type == kPageData) {
      decompress(codec_, raw, static_cast<size_t>(h.uncompressed), page_buf_);
      Cursor c{page_buf_.view()};
      if (leaf_.max_def > 0) {
        uint32_t len = le32(c.take(4).data());
        def_data = c.take(len);
      }
      values_data = page_buf_.view().substr(c.pos);
    } else {
      if (h.def_len < 0 || h.rep_len < 0 ||
          static_cast<uint64_t>(h.def_len) + static_cast<uint64_t>(h.rep_len) > raw.size() ||
          static_cast<int64_t>(h.def_len) + h.rep_len > h.uncompressed)
        throw DecodeError("bad level sizes");
      def_data = raw.substr(static_cast<size_t>(h.rep_len), static_cast<size_t>(h.def_len));
      std::string_view body = raw.substr(static_cast<size_t>(h.rep_len) + static_cast<size_t>(h.def_len));
      size_t body_size = static_cast<size_t>(h.uncompressed - h.def_len - h.rep_len);
      decompress(h.v2_compressed ? codec_ : kCodecUncompressed, body, body_size, page_buf_);
      values_data = page_buf_.view();
    }
    size_t defined = n;
    page_levels_ = leaf_.max_def > 0;
    if (page_levels_) {
      const int width = 32 - __builtin_clz(static_cast<uint32_t>(leaf_.max_def));
      // Kept in a copy of their own and decoded as the rows are handed over
      // (the file's bytes behind this page may be let go before then). The
      // copy is on the heap, where this object never moves it.
      level_bytes_.assign(def_data.begin(), def_data.end());
      const std::string_view level_view(level_bytes_.data(), level_bytes_.size());
      defined = HybridReader(level_view, width).count(n, static_cast<uint32_t>(leaf_.max_def));
      levels_ = HybridReader(level_view, width);
    }
    const bool refs = leaf_.kind == ColumnKind::String && is_dictionary_encoding(h.encoding);
    values_.start(leaf_.kind, h.encoding, values_data, defined, have_dict_ ? &dict_ : nullptr, refs, whole_);
    if (refs && !dict_given_) {
      to.dictionary(dict_.strs);
      dict_given_ = true;
    }
    page_first_ = static_cast<size_t>(done_);
    page_rows_ = n;
    page_at_ = 0;
    done_ += h.num_values;
  }

  static constexpr size_t kSliceRows = 64 * 1024;  // rows whose levels or values are decoded at once
  Leaf leaf_;
  int32_t codec_;
  int64_t rows_;
  uint64_t begin_ = 0;  // where the chunk starts in the file
  std::string_view chunk_;
  size_t pos_ = 0;
  int64_t done_ = 0;  // rows of the pages set up so far
  Values dict_;
  bool have_dict_ = false;
  // Whether the receiver holds the current dictionary's texts (handed over,
  // and charged, once a page uses them).
  bool dict_given_ = false;
  PageBuffer dict_buf_, page_buf_;
  Values whole_;  // a page decoded at once, for encodings read only whole
  std::vector<char> level_bytes_;
  HybridReader levels_;   // the current page's definition levels, from the next row on
  bool page_levels_ = false;
  ValueReader values_;    // the current page's values, from the next one on
  size_t page_first_ = 0;  // the current data page's first row in the group
  size_t page_rows_ = 0;   // its rows
  size_t page_at_ = 0;     // and those handed over so far
};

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

bool RowGroupReader::nulls_only() const {
  return std::all_of(decoders_.begin(), decoders_.end(), [](const auto& d) { return !d; });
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

}  // namespace tavlin::formats::parquet
