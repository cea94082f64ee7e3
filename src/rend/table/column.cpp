#include "table/column.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <sys/mman.h>

namespace tavlin {

namespace {
const Cell kNullCell;

std::shared_ptr<Column::Cells> new_dictionary() {
  auto d = std::make_shared<Column::Cells>();
  d->emplace_back();  // code 0: null
  return d;
}
}  // namespace

const Cell& Column::null_cell() { return kNullCell; }

Column::Column(Cells cells) : cells_(std::move(cells)) { trim_nulls(); }

void Column::own_dictionary() {
  if (dict_ && dict_.use_count() > 1) dict_ = std::make_shared<Cells>(*dict_);
  if (dict_) dict_cells_ = dict_->data();
}

void Column::to_plain() {
  if (!coded()) return;
  Cells cells;
  cells.reserve(codes_.capacity());  // the room a builder reserved carries over
  for (uint32_t code : codes_) cells.push_back(dict_cells_[code]);
  cells_ = std::move(cells);
  Codes().swap(codes_);
  dict_.reset();
  dict_cells_ = nullptr;
}

void Column::recode_nulls(Cell v) {
  own_dictionary();
  dict_->push_back(std::move(v));
  dict_cells_ = dict_->data();
  const uint32_t code = static_cast<uint32_t>(dict_->size() - 1);
  for (uint32_t& c : codes_)
    if (c == 0) c = code;
}

std::span<Cell> Column::cells_to_change() {
  to_plain();
  return cells_;
}

void Column::set(size_t r, Cell c) {
  if (r >= stored()) {
    if (c.is_null()) return;
    resize_stored(r + 1);
  }
  if (!coded()) {
    cells_[r] = std::move(c);
    return;
  }
  if (c.is_null()) {
    codes_[r] = 0;
    return;
  }
  if (dict_cells_[codes_[r]].same_as(c)) return;
  // A dictionary that grows past half the rows costs more than plain cells.
  if (dict_->size() >= std::numeric_limits<uint32_t>::max() || dict_->size() * 2 > codes_.size() + 64) {
    to_plain();
    cells_[r] = std::move(c);
    return;
  }
  own_dictionary();
  dict_->push_back(std::move(c));
  dict_cells_ = dict_->data();
  codes_[r] = static_cast<uint32_t>(dict_->size() - 1);
}

void Column::resize_stored(size_t n) {
  if (coded()) {
    codes_.resize(n, 0);
    if (codes_.empty()) {
      dict_.reset();
      dict_cells_ = nullptr;
    }
  } else {
    cells_.resize(n);
  }
}

void Column::trim_nulls() {
  size_t n = stored();
  while (n > 0 && (*this)[n - 1].is_null()) --n;
  resize_stored(n);
  // Room well past the rows is given back; a little is not worth a copy.
  auto fit = [](auto& v) {
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
  };
  if (coded()) fit(codes_);
  else fit(cells_);
}

Column Column::gather(std::span<const uint32_t> idx) const {
  Column out;
  const size_t n = stored();
  size_t last = idx.size();  // rows up to the last one stored
  while (last > 0 && (idx[last - 1] >= n || (*this)[idx[last - 1]].is_null())) --last;
  if (last == 0) return out;
  if (coded()) {
    out.codes_.resize(last);
    for (size_t i = 0; i < last; ++i) out.codes_[i] = idx[i] < n ? codes_[idx[i]] : 0;
    out.dict_ = dict_;
    out.dict_cells_ = dict_cells_;
  } else {
    out.cells_.reserve(last);
    for (size_t i = 0; i < last; ++i) out.cells_.push_back(idx[i] < n ? cells_[idx[i]] : Cell());
  }
  return out;
}

Column Column::keep(std::span<const uint8_t> mask, size_t kept) const {
  Column out;
  const size_t n = std::min(stored(), mask.size());
  if (coded()) {
    out.codes_.reserve(kept);
    for (size_t i = 0; i < n; ++i)
      if (mask[i]) out.codes_.push_back(codes_[i]);
    out.dict_ = dict_;
    out.dict_cells_ = dict_cells_;
  } else {
    out.cells_.reserve(kept);
    for (size_t i = 0; i < n; ++i)
      if (mask[i]) out.cells_.push_back(cells_[i]);
  }
  out.trim_nulls();
  return out;
}

Column Column::slice(size_t from, size_t to) const {
  Column out;
  const size_t n = stored();
  to = std::min(to, n);
  if (from >= to) return out;
  if (coded()) {
    out.codes_.assign(codes_.begin() + static_cast<std::ptrdiff_t>(from), codes_.begin() + static_cast<std::ptrdiff_t>(to));
    out.dict_ = dict_;
    out.dict_cells_ = dict_cells_;
  } else {
    out.cells_.assign(cells_.begin() + static_cast<std::ptrdiff_t>(from), cells_.begin() + static_cast<std::ptrdiff_t>(to));
  }
  out.trim_nulls();
  return out;
}

namespace {
// Drops the whole pages inside [p, p + bytes) from memory; they read as
// zeros if touched again. The heap's own words at either end are left alone.
void drop_pages(const void* p, size_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
  const uintptr_t page = 4096, from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1),
                  to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
  if (to > from + 16 * page) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)p, (void)bytes;
#endif
}
}  // namespace

void Column::give_back() {
  // Cells own their long texts: they are destroyed before their pages go.
  if (!cells_.empty()) {
    for (Cell& c : cells_) c = Cell();
    drop_pages(cells_.data(), cells_.capacity() * sizeof(Cell));
  }
  if (!codes_.empty()) drop_pages(codes_.data(), codes_.capacity() * sizeof(uint32_t));
  if (dict_ && dict_.use_count() == 1) {
    for (Cell& c : *dict_) c = Cell();
    drop_pages(dict_->data(), dict_->capacity() * sizeof(Cell));
  }
  *this = Column();
}

bool Column::operator==(const Column& o) const {
  const size_t n = std::max(stored(), o.stored());
  for (size_t r = 0; r < n; ++r)
    if (!((*this)[r] == o[r])) return false;
  return true;
}

// Open addressing over dictionary codes, keyed by the cells they stand for.
struct ColumnBuilder::Index {
  std::vector<uint32_t> slots;  // 0: empty (code 0, null, is never looked up)
  size_t mask = 0;

  void grow(const Column::Cells& dict) {
    size_t cap = std::max<size_t>(64, slots.size() * 2);
    while (cap < dict.size() * 2) cap *= 2;
    slots.assign(cap, 0);
    mask = cap - 1;
    for (uint32_t code = 1; code < dict.size(); ++code) place(dict, code);
  }
  void place(const Column::Cells& dict, uint32_t code) {
    size_t i = dict[code].bits_hash() & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = code;
  }
};

ColumnBuilder::ColumnBuilder() = default;
ColumnBuilder::ColumnBuilder(bool plain) : plain_(plain) {}
ColumnBuilder::~ColumnBuilder() = default;
ColumnBuilder::ColumnBuilder(ColumnBuilder&&) noexcept = default;
ColumnBuilder& ColumnBuilder::operator=(ColumnBuilder&&) noexcept = default;

void ColumnBuilder::reserve(size_t n) {
  if (plain_) col_.cells_.reserve(n);
  else col_.codes_.reserve(n);
}

uint32_t ColumnBuilder::intern(Cell&& c) {
  if (!col_.dict_) {
    col_.dict_ = new_dictionary();
    index_ = std::make_unique<Index>();
    index_->grow(*col_.dict_);
  }
  Column::Cells& dict = *col_.dict_;
  if (!c.is_json()) {
    size_t i = c.bits_hash() & index_->mask;
    for (uint32_t code; (code = index_->slots[i]) != 0; i = (i + 1) & index_->mask)
      if (dict[code].same_as(c)) return code;
  }
  dict.push_back(std::move(c));
  const uint32_t code = static_cast<uint32_t>(dict.size() - 1);
  if (dict.size() * 2 > index_->slots.size()) index_->grow(dict);
  else index_->place(dict, code);
  col_.dict_cells_ = dict.data();
  return code;
}

void ColumnBuilder::go_plain() {
  col_.to_plain();
  index_.reset();
  plain_ = true;
}

void ColumnBuilder::push(Cell&& c) {
  if (c.is_null()) {
    push_nulls(1);
    return;
  }
  const size_t at = rows_;
  ++rows_;
  if (plain_) {
    col_.cells_.resize(at);  // the nulls before it
    col_.cells_.push_back(std::move(c));
    nulls_ = 0;
    return;
  }
  col_.codes_.resize(at, 0);
  col_.codes_.push_back(intern(std::move(c)));
  nulls_ = 0;
  // Nearly all values distinct: plain cells cost less than codes and a
  // dictionary. Judged over enough rows that values which repeat over the
  // whole column (dates, codes of a few thousand) do not look distinct yet.
  const size_t distinct = col_.dict_->size();
  if (distinct >= std::numeric_limits<uint32_t>::max() - 1 || (rows_ >= kJudgeRows && distinct > rows_ / 8 * 7))
    go_plain();
}

void ColumnBuilder::push_nulls(size_t n) {
  rows_ += n;
  nulls_ += n;
}

void ColumnBuilder::append(const Column& c, size_t rows) {
  const size_t stored = std::min(c.stored(), rows);
  size_t r = 0;
  if (c.coded()) {
    // Each value of the piece's dictionary is looked up once.
    std::vector<uint32_t> map(c.dict_->size(), UINT32_MAX);
    map[0] = 0;
    for (; r < stored && !plain_; ++r) {
      const uint32_t code = c.codes_[r];
      if (code == 0) {
        push_nulls(1);
      } else if (map[code] != UINT32_MAX) {
        col_.codes_.resize(rows_, 0);
        col_.codes_.push_back(map[code]);
        ++rows_;
        nulls_ = 0;
      } else {
        push(c.dict_cells_[code]);
        if (!plain_) map[code] = col_.codes_.back();
      }
    }
  }
  for (; r < stored; ++r) push(c[r]);
  if (rows > stored) push_nulls(rows - stored);
}

Column ColumnBuilder::finish() {
  Column out = std::move(col_);
  out.trim_nulls();
  col_ = Column();
  index_.reset();
  rows_ = nulls_ = 0;
  plain_ = false;
  return out;
}

}  // namespace tavlin
