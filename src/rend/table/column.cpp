#include "table/column.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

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

void Column::recode_nulls(Cell from_null) {
  own_dictionary();
  Cells& dict = *dict_;
  // to[k]: the new code of code k.
  CountedVector<uint32_t> to(dict.size());
  size_t kept = 1;
  for (size_t k = 1; k < dict.size(); ++k) {
    if (dict[k].is_null()) continue;
    to[k] = static_cast<uint32_t>(kept);
    if (kept != k) dict[kept] = std::move(dict[k]);
    ++kept;
  }
  dict.resize(kept);
  if (!from_null.is_null()) {
    to[0] = static_cast<uint32_t>(kept);
    dict.push_back(std::move(from_null));
  }
  dict_cells_ = dict.data();
  for (uint32_t& c : codes_) c = to[c];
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
  // A coded column taken down to no rows (a filter keeping none) still holds
  // its dictionary until here.
  if (dict_) {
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
  if (n == 0) {
    *this = Column();  // nothing stored: no room kept either
    return;
  }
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

bool Column::operator==(const Column& o) const {
  const size_t n = std::max(stored(), o.stored());
  for (size_t r = 0; r < n; ++r)
    if (!((*this)[r] == o[r])) return false;
  return true;
}

std::string Column::fault(size_t rows) const {
  if (stored() > rows) return "stores " + std::to_string(stored()) + " rows of " + std::to_string(rows);
  if (encoding() == Encoding::Plain) {
    if (dict_ || dict_cells_) return "plain with a dictionary";
    return {};
  }
  if (!cells_.empty()) return "coded with plain cells";
  if (!dict_ || dict_->empty() || dict_cells_ != dict_->data()) return "coded without its dictionary";
  if (!(*dict_)[0].is_null()) return "code 0 is not null";
  for (size_t k = 1; k < dict_->size(); ++k)
    if ((*dict_)[k].is_null()) return "null at code " + std::to_string(k);
  for (size_t r = 0; r < codes_.size(); ++r)
    if (codes_[r] >= dict_->size())
      return "code " + std::to_string(codes_[r]) + " at row " + std::to_string(r) + " past a dictionary of " +
             std::to_string(dict_->size());
  return {};
}

namespace {

// A text's hash from its bytes alone, so a text is looked up before any cell
// is made of it.
uint64_t text_hash(std::string_view s) {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ s.size();
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 33);
}

uint64_t value_hash(const Cell& c) { return c.is_string() ? text_hash(c.str()) : c.bits_hash(); }

// Nearly all values distinct: plain cells cost less than codes and a
// dictionary. Judged over enough rows that values which repeat over the
// whole column (dates, codes of a few thousand) do not look distinct yet.
bool too_distinct(size_t distinct, size_t rows, size_t judge_rows) {
  return distinct >= std::numeric_limits<uint32_t>::max() - 1 || (rows >= judge_rows && distinct > rows / 8 * 7);
}

}  // namespace

// Open addressing over dictionary codes. Each slot keeps part of its value's
// hash, so a probe reads a dictionary cell only when that part agrees, and
// the hashes kept per code spare growing from hashing again.
struct ColumnBuilder::Index {
  struct Slot {
    uint32_t code = 0;  // 0: empty (code 0, null, is never looked up)
    uint32_t check = 0;
  };
  std::vector<Slot> slots;
  std::vector<uint64_t> hashes{0};  // per code
  size_t mask = 0;

  Index() { grow(); }

  // The code whose value `same` accepts among those hashed `h`; 0 when none.
  template <class Same>
  uint32_t find(uint64_t h, Same&& same) const {
    const auto check = static_cast<uint32_t>(h >> 32);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot s = slots[i];
      if (s.code == 0) return 0;
      if (s.check == check && same(s.code)) return s.code;
    }
  }
  // Takes in the next code, hashed `h`.
  void add(uint64_t h) {
    hashes.push_back(h);
    if (hashes.size() * 2 > slots.size()) grow();
    else place(static_cast<uint32_t>(hashes.size() - 1));
  }

 private:
  void grow() {
    size_t cap = std::max<size_t>(64, slots.size() * 2);
    while (cap < hashes.size() * 2) cap *= 2;
    slots.assign(cap, Slot{});
    mask = cap - 1;
    for (uint32_t code = 1; code < hashes.size(); ++code) place(code);
  }
  void place(uint32_t code) {
    size_t i = hashes[code] & mask;
    while (slots[i].code != 0) i = (i + 1) & mask;
    slots[i] = {code, static_cast<uint32_t>(hashes[code] >> 32)};
  }
};

ColumnBuilder::ColumnBuilder() = default;
ColumnBuilder::ColumnBuilder(bool plain, size_t judge_rows) : plain_(plain), judge_rows_(judge_rows) {}
ColumnBuilder::~ColumnBuilder() = default;
ColumnBuilder::ColumnBuilder(ColumnBuilder&&) noexcept = default;
ColumnBuilder& ColumnBuilder::operator=(ColumnBuilder&&) noexcept = default;

void ColumnBuilder::reserve(size_t n) {
  if (plain_) col_.cells_.reserve(n);
  else col_.codes_.reserve(n);
}

void ColumnBuilder::open_dictionary() {
  if (col_.dict_) return;
  col_.dict_ = new_dictionary();
  col_.dict_cells_ = col_.dict_->data();
  index_ = std::make_unique<Index>();
}

uint32_t ColumnBuilder::intern(Cell&& c) {
  open_dictionary();
  Column::Cells& dict = *col_.dict_;
  const uint64_t h = value_hash(c);
  if (!c.is_json())
    if (uint32_t code = index_->find(h, [&](uint32_t k) { return dict[k].same_as(c); })) return code;
  dict.push_back(std::move(c));
  index_->add(h);
  col_.dict_cells_ = dict.data();
  return static_cast<uint32_t>(dict.size() - 1);
}

void ColumnBuilder::go_plain() {
  col_.to_plain();
  index_.reset();
  plain_ = true;
}

void ColumnBuilder::add_code(uint32_t code) {
  col_.codes_.resize(rows_, 0);  // the nulls before it
  col_.codes_.push_back(code);
  ++rows_;
  nulls_ = 0;
  if (too_distinct(col_.dict_->size(), rows_, judge_rows_)) go_plain();
}

void ColumnBuilder::push(Cell&& c) {
  if (c.is_null()) {
    push_nulls(1);
    return;
  }
  if (plain_) {
    col_.cells_.resize(rows_);  // the nulls before it
    col_.cells_.push_back(std::move(c));
    ++rows_;
    nulls_ = 0;
    return;
  }
  add_code(intern(std::move(c)));
}

void ColumnBuilder::push_text(std::string_view s) {
  if (plain_ || !col_.dict_) {
    push(Cell::string(s));
    return;
  }
  const Column::Cells& dict = *col_.dict_;
  const uint32_t code = index_->find(text_hash(s), [&](uint32_t k) { return dict[k].is_string() && dict[k].str() == s; });
  add_code(code != 0 ? code : intern(Cell::string(s)));
}

void ColumnBuilder::push_nulls(size_t n) {
  rows_ += n;
  nulls_ += n;
}

void ColumnBuilder::append(const Column& c, size_t rows) {
  const size_t stored = std::min(c.stored(), rows);
  size_t r = 0;
  if (c.coded() && !plain_ && stored > 0) {
    // Each value of the piece's dictionary is looked up once, and its codes
    // are written in one go: the values are judged once the piece is in.
    CountedVector<uint32_t> map(c.dict_->size(), UINT32_MAX);
    map[0] = 0;
    open_dictionary();  // codes, even all nulls, need the dictionary beside them
    Column::Codes& codes = col_.codes_;
    codes.resize(rows_, 0);
    if (codes.capacity() < rows_ + stored) codes.reserve(std::max(rows_ + stored, codes.capacity() * 2));
    for (; r < stored; ++r) {
      uint32_t& to = map[c.codes_[r]];
      if (to == UINT32_MAX) {
        if (col_.dict_->size() >= std::numeric_limits<uint32_t>::max() - 1) break;
        // A value turned null keeps code 0: no other code may stand for null.
        const Cell& v = c.dict_cells_[c.codes_[r]];
        to = v.is_null() ? 0 : intern(Cell(v));
      }
      codes.push_back(to);
    }
    rows_ += r;
    nulls_ = 0;
    if (too_distinct(col_.dict_->size(), rows_, judge_rows_)) go_plain();
  }
  for (; r < stored; ++r) push(c[r]);
  if (rows > stored) push_nulls(rows - stored);
}

void ColumnBuilder::append(Column&& c, size_t rows) {
  if (c.coded()) {
    append(static_cast<const Column&>(c), rows);
    c = Column();
    return;
  }
  const size_t stored = std::min(c.stored(), rows);
  size_t r = 0;
  if (plain_ && rows_ == 0 && stored == c.cells_.size() && col_.cells_.capacity() < stored) {
    // Nothing here and no room set aside: the piece's cells are taken as they are.
    col_.cells_ = std::move(c.cells_);
    r = stored;
    rows_ = stored;
  }
  for (; r < stored && !plain_; ++r) push(std::move(c.cells_[r]));
  if (r < stored) {
    // Plain into plain: the cells move over as they are.
    col_.cells_.resize(rows_);
    col_.cells_.insert(col_.cells_.end(), std::make_move_iterator(c.cells_.begin() + static_cast<std::ptrdiff_t>(r)),
                       std::make_move_iterator(c.cells_.begin() + static_cast<std::ptrdiff_t>(stored)));
    rows_ += stored - r;
    nulls_ = 0;
  }
  if (rows > stored) push_nulls(rows - stored);
  c = Column();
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
