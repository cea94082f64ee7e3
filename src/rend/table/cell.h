#pragma once
// Cell: one table cell in 16 bytes. Null, boolean, the three number kinds
// (unsigned, negative signed, float), text (up to 15 bytes inline, longer in an
// immutable shared block) and, rarely, a boxed JSON array or object.
// Copies are cheap: long texts and JSON boxes are reference-counted and never
// changed after creation, so two tables never share anything mutable.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/json_value.h"

namespace tavlin {

class Cell {
 public:
  enum class Kind : uint8_t { Null, Bool, UInt, Int, Float, String, Json };

  Cell() noexcept { clear_raw(); }
  ~Cell() { release(); }
  Cell(const Cell& o) noexcept { copy_from(o); }
  Cell(Cell&& o) noexcept {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    o.clear_raw();
  }
  Cell& operator=(const Cell& o) noexcept {
    if (this != &o) {
      release();
      copy_from(o);
    }
    return *this;
  }
  Cell& operator=(Cell&& o) noexcept {
    if (this != &o) {
      release();
      std::memcpy(raw_, o.raw_, sizeof raw_);
      o.clear_raw();
    }
    return *this;
  }

  static Cell null() { return Cell(); }
  static Cell boolean(bool b);
  static Cell uint(uint64_t v);
  // Non-negative values are stored as unsigned, as a JSON reader would.
  static Cell integer(int64_t v);
  // A NaN or an infinity becomes null: a number cell is always finite.
  static Cell real(double v);
  static Cell string(std::string_view s);
  // Any JSON value: scalars map to their cell kinds, arrays and objects are boxed.
  static Cell from_json(const JsonValue& v);

  Kind kind() const;
  bool is_null() const { return tag() == kTagNull; }
  bool is_bool() const { return tag() == kTagBool; }
  bool is_number() const { return tag() == kTagUInt || tag() == kTagInt || tag() == kTagFloat; }
  bool is_uint() const { return tag() == kTagUInt; }
  bool is_int() const { return tag() == kTagInt; }
  bool is_float() const { return tag() == kTagFloat; }
  bool is_string() const { return tag() >= kTagShort0 || tag() == kTagLong; }
  bool is_json() const { return tag() == kTagJson; }

  bool as_bool() const { return raw_[0] != 0; }
  uint64_t as_uint() const { return load<uint64_t>(); }
  int64_t as_int() const { return load<int64_t>(); }
  double as_float() const { return load<double>(); }
  // Any number kind as a 64-bit float (integers converted).
  double number_as_double() const;
  std::string_view str() const;
  const JsonValue& json() const;  // only for is_json()

  JsonValue to_json() const;

  // Same kind and same value (floats compared by value, so -0.0 == 0.0).
  bool operator==(const Cell& o) const;
  // Stores the same: same kind and bits (-0.0 is not 0.0), texts by their
  // bytes; a boxed JSON value only as itself. What a column may store once.
  bool same_as(const Cell& o) const;
  // A hash that agrees with same_as.
  uint64_t bits_hash() const;

 private:
  static constexpr uint8_t kTagNull = 0, kTagBool = 1, kTagUInt = 2, kTagInt = 3, kTagFloat = 4,
                           kTagLong = 5, kTagJson = 6, kTagShort0 = 16;
  static constexpr size_t kInlineMax = 15;

  struct LongStr {
    std::atomic<uint32_t> refs;
    uint32_t len;
    char data[1];
  };
  struct JsonBox {
    std::atomic<uint32_t> refs;
    JsonValue value;
  };

  uint8_t tag() const { return raw_[15]; }
  void set_tag(uint8_t t) { raw_[15] = t; }
  void clear_raw() { std::memset(raw_, 0, sizeof raw_); }
  template <class T>
  T load() const {
    T v;
    std::memcpy(&v, raw_, sizeof v);
    return v;
  }
  template <class T>
  void store(T v) {
    std::memcpy(raw_, &v, sizeof v);
  }
  void copy_from(const Cell& o) noexcept;
  void release() noexcept;

  alignas(8) unsigned char raw_[16];
};

static_assert(sizeof(Cell) == 16);

}  // namespace tavlin
