#include "formats/parquet_reader.h"

#include <algorithm>

#include "base/budget.h"
#include "base/parallel.h"
#include "formats/parquet_format.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {

namespace {

using thrift::DecodeError;
using thrift::Reader;

// One column chunk's pages, decoded into `out`.
void read_chunk(std::string_view file, const Leaf& leaf, const ChunkMeta& ch, int64_t rows,
                ByteAllowance& allowance, Column& out) {
  if (ch.external) throw DecodeError("column data in another file");
  if (!ch.present) throw DecodeError("column metadata missing");
  int64_t start = ch.data_offset;
  if (ch.dict_offset > 0 && ch.dict_offset < start) start = ch.dict_offset;
  if (start < 4 || ch.size < 0 || static_cast<uint64_t>(start) > file.size() ||
      static_cast<uint64_t>(ch.size) > file.size() - static_cast<uint64_t>(start))
    throw DecodeError("column chunk outside the file");
  std::string_view chunk = file.substr(static_cast<size_t>(start), static_cast<size_t>(ch.size));
  size_t pos = 0;
  out.kind = leaf.kind;
  out.reserve(static_cast<size_t>(rows));
  Values dict(leaf.kind, allowance);
  bool have_dict = false;
  // Where the dictionary's texts start among the column's stored texts, once
  // a page has used them (each is kept once, whatever the rows repeating it).
  constexpr size_t kNotStored = static_cast<size_t>(-1);
  size_t dict_base = kNotStored;
  PageBuffer dict_buf(allowance), page_buf(allowance);
  Values vals(leaf.kind, allowance);
  std::vector<uint32_t> levels, scratch;
  int64_t done = 0;
  while (done < rows) {
    if (pos >= chunk.size()) throw DecodeError("column chunk ends early");
    Reader r(chunk.substr(pos));
    PageHeader h = read_page_header(r);
    pos += r.position();
    if (static_cast<size_t>(h.compressed) > chunk.size() - pos) throw DecodeError("page past the end of its chunk");
    std::string_view raw = chunk.substr(pos, static_cast<size_t>(h.compressed));
    pos += static_cast<size_t>(h.compressed);
    if (h.type == kPageDictionary) {
      if (h.num_values < 0) throw DecodeError("bad dictionary size");
      decompress(ch.codec, raw, static_cast<size_t>(h.uncompressed), dict_buf);
      dict.clear();
      Cursor c{dict_buf.data};
      decode_plain(leaf.kind, c, static_cast<size_t>(h.num_values), dict);
      have_dict = true;
      dict_base = kNotStored;
      continue;
    }
    if (h.type != kPageData && h.type != kPageDataV2) continue;  // index pages and others
    if (h.num_values < 0 || h.num_values > rows - done) throw DecodeError("page holds more values than rows");
    size_t n = static_cast<size_t>(h.num_values);
    std::string_view values_data, def_data;
    if (h.type == kPageData) {
      decompress(ch.codec, raw, static_cast<size_t>(h.uncompressed), page_buf);
      Cursor c{page_buf.data};
      if (leaf.max_def > 0) {
        uint32_t len = le32(c.take(4).data());
        def_data = c.take(len);
      }
      values_data = std::string_view(page_buf.data).substr(c.pos);
    } else {
      if (h.def_len < 0 || h.rep_len < 0 || static_cast<uint64_t>(h.def_len) + static_cast<uint64_t>(h.rep_len) > raw.size() ||
          static_cast<int64_t>(h.def_len) + h.rep_len > h.uncompressed)
        throw DecodeError("bad level sizes");
      def_data = raw.substr(static_cast<size_t>(h.rep_len), static_cast<size_t>(h.def_len));
      std::string_view body = raw.substr(static_cast<size_t>(h.rep_len) + static_cast<size_t>(h.def_len));
      size_t body_size = static_cast<size_t>(h.uncompressed - h.def_len - h.rep_len);
      decompress(h.v2_compressed ? ch.codec : kCodecUncompressed, body, body_size, page_buf);
      values_data = page_buf.data;
    }
    size_t defined = n;
    if (leaf.max_def > 0) {
      int width = 32 - __builtin_clz(static_cast<uint32_t>(leaf.max_def));
      decode_hybrid(def_data, width, n, levels);
      defined = 0;
      for (uint32_t l : levels) defined += l == static_cast<uint32_t>(leaf.max_def);
    }
    if (leaf.kind == ColumnKind::String && is_dictionary_encoding(h.encoding)) {
      if (!have_dict) throw DecodeError("dictionary page missing");
      decode_dictionary_indices(values_data, defined, dict.strs.size(), scratch);
      if (dict_base == kNotStored) {
        uint64_t cost = 0;
        for (std::string_view t : dict.strs) cost += kept_cost(t.size());
        spend(allowance, cost);
        out.share_texts();
        dict_base = out.text_count();
        for (std::string_view t : dict.strs) out.add_text(t);
      }
      size_t k = 0;
      for (size_t i = 0; i < n; ++i) {
        if (leaf.max_def > 0 && levels[i] != static_cast<uint32_t>(leaf.max_def)) out.push_null();
        else out.push_ref(dict_base + scratch[k++]);
      }
      done += h.num_values;
      continue;
    }
    vals.clear();
    decode_values(leaf.kind, h.encoding, values_data, defined, have_dict ? &dict : nullptr, vals, scratch);
    if (vals.size() != defined) throw DecodeError("value count mismatch");
    if (leaf.kind == ColumnKind::String) {
      uint64_t cost = 0;
      for (std::string_view t : vals.strs) cost += kept_cost(t.size());
      spend(allowance, cost);
    }
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
      if (leaf.max_def > 0 && levels[i] != static_cast<uint32_t>(leaf.max_def)) {
        out.push_null();
        continue;
      }
      switch (leaf.kind) {
        case ColumnKind::Boolean: out.push_bool(vals.bools[k]); break;
        case ColumnKind::Double: out.push_double(vals.doubles[k]); break;
        case ColumnKind::String: out.push_string(vals.strs[k]); break;
        case ColumnKind::Other: out.push_null(); break;
      }
      ++k;
    }
    done += h.num_values;
  }
}

}  // namespace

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

Result<std::vector<Column>> ParquetFile::read_row_group(size_t gi, ByteAllowance& allowance) const {
  const RowGroupMeta& g = meta_.groups[gi];
  if (!budget::cells_fit(static_cast<uint64_t>(g.rows), std::max<size_t>(meta_.fields.size(), 1)))
    return AppError("row group too large for memory");
  std::vector<Column> cols(meta_.fields.size());
  try {
    // Columns are independent: decode them side by side.
    parallel_for(meta_.fields.size(), [&](size_t f) {
      const Leaf& leaf = meta_.leaves[meta_.field_leaf[f]];
      Column& c = cols[f];
      if (leaf.kind == ColumnKind::Other) {
        c.kind = ColumnKind::Other;
        c.valid.assign(static_cast<size_t>(g.rows), 0);
        return;
      }
      read_chunk(bytes_, leaf, g.chunks[meta_.field_leaf[f]], g.rows, allowance, c);
    });
  } catch (const DecodeError& e) {
    return AppError(e.what());
  }
  return cols;
}

}  // namespace tavlin::formats::parquet
