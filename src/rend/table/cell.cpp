/*
 * Builds, reads, compares and frees cells whose last byte is a tag that says how the bytes before
 * it are read. The makers start from a zeroed null cell, write the payload and then set the tag,
 * and the readers branch on that tag. Long texts and JSON values live in heap blocks with a
 * reference count, which copy_from raises and release lowers. Long texts are also counted in the
 * memory budget until their last cell lets go.
 */
#include "table/cell.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "base/budget.h"

namespace tavlin {
namespace {
// What a long text's block of `size` bytes is counted in the memory budget,
// with the heap's header and rounding.
uint64_t long_text_bytes(size_t size) { return (size + 8 + 15) & ~uint64_t{15}; }
}  // namespace

Cell Cell::boolean(bool b) {
  Cell c;
  c.raw_[0] = b ? 1 : 0;
  c.set_tag(kTagBool);
  return c;
}

Cell Cell::uint(uint64_t v) {
  Cell c;
  c.store(v);
  c.set_tag(kTagUInt);
  return c;
}

// Only negative values get the signed tag, so 5 has one form whether it came in signed or
// unsigned, and comparisons by kind can rely on that.
Cell Cell::integer(int64_t v) {
  if (v >= 0) return uint(static_cast<uint64_t>(v));
  Cell c;
  c.store(v);
  c.set_tag(kTagInt);
  return c;
}

Cell Cell::real(double v) {
  Cell c;
  if (!std::isfinite(v)) return c;
  c.store(v);
  c.set_tag(kTagFloat);
  return c;
}

Cell Cell::string(std::string_view s) {
  Cell c;
  if (s.size() <= kInlineMax) {
    if (!s.empty()) std::memcpy(c.raw_, s.data(), s.size());
    // The tag also carries the length: "abc" gets 16 + 3 = 19. A text of 15 bytes fills everything
    // up to the tag byte, which is why the inline limit is 15.
    c.set_tag(static_cast<uint8_t>(kTagShort0 + s.size()));
    return c;
  }
  if (s.size() > UINT32_MAX) throw std::length_error("cell text too long");
  // With an 8-byte header a text of 20 bytes takes a block of 28, counted as 48.
  const uint64_t counted = long_text_bytes(offsetof(LongStr, data) + s.size());
  // Charged before the allocation, so the failure path below has to give the same amount back.
  budget::charge(counted);
  void* mem = std::malloc(offsetof(LongStr, data) + s.size());
  if (!mem) {
    budget::release(counted);
    budget::note_refusal(counted);
    throw std::bad_alloc();
  }
  auto* ls = static_cast<LongStr*>(mem);
  // malloc runs no constructors, so the counter is constructed in place; it starts at 1 for the
  // cell being made.
  new (&ls->refs) std::atomic<uint32_t>(1);
  ls->len = static_cast<uint32_t>(s.size());
  std::memcpy(ls->data, s.data(), s.size());
  c.store(ls);
  c.set_tag(kTagLong);
  return c;
}

Cell Cell::from_json(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::null:
      return Cell();
    case JsonValue::value_t::boolean:
      return boolean(v.get<bool>());
    case JsonValue::value_t::number_unsigned:
      return uint(v.get<uint64_t>());
    case JsonValue::value_t::number_integer:
      return integer(v.get<int64_t>());
    case JsonValue::value_t::number_float:
      return real(v.get<double>());
    case JsonValue::value_t::string:
      return string(v.get_ref<const std::string&>());
    case JsonValue::value_t::array:
    case JsonValue::value_t::object: {
      Cell c;
      // The box holds its own copy of the value and starts with one reference.
      auto* box = new JsonBox{{1}, v};
      c.store(box);
      c.set_tag(kTagJson);
      return c;
    }
    default:  // binary and discarded never come from our parser
      return Cell();
  }
}

Cell::Kind Cell::kind() const {
  switch (tag()) {
    case kTagNull: return Kind::Null;
    case kTagBool: return Kind::Bool;
    case kTagUInt: return Kind::UInt;
    case kTagInt: return Kind::Int;
    case kTagFloat: return Kind::Float;
    case kTagJson: return Kind::Json;
    // Covers the long text tag and all inline length tags.
    default: return Kind::String;
  }
}

double Cell::number_as_double() const {
  switch (tag()) {
    case kTagUInt: return static_cast<double>(as_uint());
    case kTagInt: return static_cast<double>(as_int());
    case kTagFloat: return as_float();
    default: return 0.0;
  }
}

// A short text's view points into this cell's own bytes, so it must not be used after the cell is
// moved, changed or destroyed. A long text's view lasts as long as its block.
std::string_view Cell::str() const {
  uint8_t t = tag();
  if (t >= kTagShort0) return {reinterpret_cast<const char*>(raw_), static_cast<size_t>(t - kTagShort0)};
  if (t == kTagLong) {
    auto* ls = load<LongStr*>();
    return {ls->data, ls->len};
  }
  return {};
}

const JsonValue& Cell::json() const {
  static const JsonValue null_value;
  if (tag() != kTagJson) return null_value;
  return load<JsonBox*>()->value;
}

JsonValue Cell::to_json() const {
  switch (kind()) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return as_bool();
    case Kind::UInt: return as_uint();
    case Kind::Int: return as_int();
    case Kind::Float: return as_float();
    case Kind::String: return std::string(str());
    case Kind::Json: return json();
  }
  return nullptr;
}

// Kinds are compared first, so the unsigned 1 and the float 1.0 are not equal.
bool Cell::operator==(const Cell& o) const {
  Kind k = kind();
  if (k != o.kind()) return false;
  switch (k) {
    case Kind::Null: return true;
    case Kind::Bool: return as_bool() == o.as_bool();
    case Kind::UInt: return as_uint() == o.as_uint();
    case Kind::Int: return as_int() == o.as_int();
    case Kind::Float: return as_float() == o.as_float();
    case Kind::String: return str() == o.str();
    case Kind::Json: return json() == o.json();
  }
  return false;
}

bool Cell::same_as(const Cell& o) const {
  const uint8_t t = tag();
  if (t != o.tag()) return false;
  // Equal long texts may sit in different blocks, so their pointers say nothing about a
  // difference.
  if (t == kTagLong) return str() == o.str();
  // Comparing all 16 bytes works because every cell starts zeroed, which leaves unused bytes
  // equal. For a JSON box this compares the pointer.
  return std::memcmp(raw_, o.raw_, sizeof raw_) == 0;
}

// Follows same_as case by case: long texts are hashed by content, all other cells by their raw
// bytes. Changing one without the other would break lookups that use both.
uint64_t Cell::bits_hash() const {
  auto mix = [](uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
  };
  const uint8_t t = tag();
  if (t == kTagLong) {
    std::string_view s = str();
    uint64_t h = 0xcbf29ce484222325ULL ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = mix(h ^ w);
    }
    // The last 0 to 7 bytes are padded with zeros; the length mixed into the seed keeps a text
    // apart from the same text with trailing zero bytes.
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    return mix(h ^ w ^ t);
  }
  uint64_t a, b;
  std::memcpy(&a, raw_, 8);
  std::memcpy(&b, raw_ + 8, 8);
  return mix(a ^ mix(b));
}

// Overwrites this cell without releasing what it held, so the caller must have released it or be
// constructing it. Relaxed order is enough because the source cell already keeps the block alive.
void Cell::copy_from(const Cell& o) noexcept {
  std::memcpy(raw_, o.raw_, sizeof raw_);
  if (tag() == kTagLong) {
    load<LongStr*>()->refs.fetch_add(1, std::memory_order_relaxed);
  } else if (tag() == kTagJson) {
    load<JsonBox*>()->refs.fetch_add(1, std::memory_order_relaxed);
  }
}

void Cell::release() noexcept {
  if (tag() == kTagLong) {
    auto* ls = load<LongStr*>();
    if (ls->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Computed while the block still exists, with the same formula as in string(), so the budget
      // gets back exactly what was charged.
      const uint64_t counted = long_text_bytes(offsetof(LongStr, data) + ls->len);
      ls->refs.~atomic();
      std::free(ls);
      budget::release(counted);
    }
  } else if (tag() == kTagJson) {
    auto* box = load<JsonBox*>();
    if (box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
  }
  // Leaves a null cell, so a second release does nothing.
  clear_raw();
}

}  // namespace tavlin
