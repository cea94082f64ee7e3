/*
 * Writes and reads the Thrift compact protocol. Both sides keep a stack, last_ids_, with the last
 * field id of each open struct, because a field header normally stores just the difference from
 * the one before; begin and end calls must therefore pair up. The Reader checks lengths against
 * the bytes left and throws Truncated or DecodeError on bad input, and skip steps over fields its
 * caller does not want.
 */
#include "formats/thrift_compact.h"

#include <cstring>

namespace tavlin::formats::thrift {

namespace {
// Bounds both the Reader's struct stack and the recursion of skip_depth, so deep nesting ends in
// an error and not in a stack overflow.
constexpr int kMaxDepth = 64;
}

void Writer::varint(uint64_t v) {
  while (v >= 0x80) {
    out_.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out_.push_back(static_cast<char>(v));
}

void Writer::field_header(int16_t id, Type t) {
  int16_t& last = last_ids_.back();
  int delta = id - last;
  // A step of 1 to 15 fits the high half of the type byte: id 10 after 6 stores 4. A step of 0,
  // backwards or beyond 15 leaves that half zero, and the id follows in zigzag form.
  if (delta > 0 && delta <= 15) {
    out_.push_back(static_cast<char>((delta << 4) | static_cast<int>(t)));
  } else {
    out_.push_back(static_cast<char>(t));
    varint(zigzag(id));
  }
  last = id;
}

void Writer::field_i32(int16_t id, int32_t v) {
  field_header(id, Type::I32);
  varint(zigzag(v));
}

void Writer::field_i64(int16_t id, int64_t v) {
  field_header(id, Type::I64);
  varint(zigzag(v));
}

// The type itself carries the value; no byte follows.
void Writer::field_bool(int16_t id, bool v) { field_header(id, v ? Type::BoolTrue : Type::BoolFalse); }

void Writer::field_binary(int16_t id, std::string_view v) {
  field_header(id, Type::Binary);
  list_binary(v);
}

void Writer::list_binary(std::string_view v) {
  varint(v.size());
  out_.append(v);
}

void Writer::begin_struct(int16_t id) {
  field_header(id, Type::Struct);
  // The parent's last id stays underneath, so ids inside start again from 0.
  last_ids_.push_back(0);
}

void Writer::end_struct() {
  out_.push_back(0);
  last_ids_.pop_back();
}

void Writer::begin_list(int16_t id, Type elem, size_t n) {
  field_header(id, Type::List);
  // Counts up to 14 share the byte with the element type; 15 there means that the real count
  // follows as a varint.
  if (n < 15) {
    out_.push_back(static_cast<char>((n << 4) | static_cast<int>(elem)));
  } else {
    out_.push_back(static_cast<char>(0xF0 | static_cast<int>(elem)));
    varint(n);
  }
}

// List elements have no field header, so only the id stack grows; end_struct closes them as usual.
void Writer::begin_list_struct() { last_ids_.push_back(0); }

uint8_t Reader::byte() {
  if (pos_ >= data_.size()) throw Truncated("truncated metadata");
  return static_cast<uint8_t>(data_[pos_++]);
}

uint64_t Reader::varint() {
  uint64_t v = 0;
  // At most ten bytes are taken; if the tenth still asks for more, the varint is malformed.
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t b = byte();
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
  throw DecodeError("malformed varint");
}

void Reader::begin_struct() {
  if (last_ids_.size() > kMaxDepth) throw DecodeError("metadata nested too deeply");
  last_ids_.push_back(0);
}

void Reader::end_struct() {
  // The bottom entry stays, as next_field needs a last id to count from.
  if (last_ids_.size() > 1) last_ids_.pop_back();
}

Reader::Field Reader::next_field() {
  uint8_t b = byte();
  Type t = static_cast<Type>(b & 0x0F);
  // Stop returns before the last id is touched.
  if (t == Type::Stop) return {Type::Stop, 0};
  if (static_cast<uint8_t>(t) > 12) throw DecodeError("unknown field type");
  int16_t& last = last_ids_.back();
  int delta = b >> 4;
  int16_t id;
  if (delta) {
    id = static_cast<int16_t>(last + delta);
  } else {
    uint64_t z = varint();
    // Undoes zigzag, where the low bit is the sign: 4 gives 2 and 3 gives -2.
    id = static_cast<int16_t>(static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1));
  }
  last = id;
  return {t, id};
}

bool Reader::read_bool(const Field& f) { return f.type == Type::BoolTrue; }

int32_t Reader::read_i32() {
  uint64_t z = varint();
  int64_t v = static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
  // Decoded in 64 bits first, so that a value too large is refused and not cut to 32.
  if (v < INT32_MIN || v > INT32_MAX) throw DecodeError("i32 out of range");
  return static_cast<int32_t>(v);
}

int64_t Reader::read_i64() {
  uint64_t z = varint();
  return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
}

std::string_view Reader::read_binary() {
  uint64_t n = varint();
  // Tested before pos_ moves, so the position cannot pass the end. The result is a view into the
  // input, not a copy.
  if (n > remaining()) throw Truncated("truncated metadata");
  std::string_view v = data_.substr(pos_, n);
  pos_ += n;
  return v;
}

std::pair<Type, uint64_t> Reader::read_list_header() {
  uint8_t b = byte();
  uint64_t n = b >> 4;
  if (n == 15) n = varint();
  Type t = static_cast<Type>(b & 0x0F);
  // Every element takes at least one byte (bools in lists too).
  if (n > remaining()) throw Truncated("list longer than the metadata");
  return {t, n};
}

// Unlike a bool field, a bool in a list takes a byte of its own.
bool Reader::read_list_bool() { return byte() == 1; }

void Reader::skip(Type t) { skip_depth(t, 0); }

void Reader::skip_depth(Type t, int depth) {
  if (depth > kMaxDepth) throw DecodeError("metadata nested too deeply");
  switch (t) {
    case Type::BoolTrue:
    case Type::BoolFalse: return;  // value in the header
    case Type::Byte: byte(); return;
    case Type::I16:
    case Type::I32:
    case Type::I64: varint(); return;
    case Type::Double:
      if (remaining() < 8) throw Truncated("truncated metadata");
      pos_ += 8;
      return;
    case Type::Binary: read_binary(); return;
    case Type::List:
    case Type::Set: {
      auto [et, n] = read_list_header();
      for (uint64_t i = 0; i < n; ++i) {
        // Bools need their own case here and in maps: skip_depth would consume nothing for them,
        // as it does for fields.
        if (et == Type::BoolTrue || et == Type::BoolFalse)
          byte();
        else
          skip_depth(et, depth + 1);
      }
      return;
    }
    case Type::Map: {
      uint64_t n = varint();
      // An empty map has no byte for the key and value types, so reading one would eat into the
      // next field.
      if (n == 0) return;
      if (n > remaining()) throw Truncated("map longer than the metadata");
      uint8_t kv = byte();
      Type kt = static_cast<Type>(kv >> 4), vt = static_cast<Type>(kv & 0x0F);
      for (uint64_t i = 0; i < n; ++i) {
        if (kt == Type::BoolTrue || kt == Type::BoolFalse) byte(); else skip_depth(kt, depth + 1);
        if (vt == Type::BoolTrue || vt == Type::BoolFalse) byte(); else skip_depth(vt, depth + 1);
      }
      return;
    }
    case Type::Struct: {
      // Gives the skipped struct its own last id, so the parent's deltas still add up afterwards.
      begin_struct();
      for (;;) {
        Field f = next_field();
        if (f.type == Type::Stop) break;
        skip_depth(f.type, depth + 1);
      }
      end_struct();
      return;
    }
    default: throw DecodeError("unknown field type");
  }
}

}  // namespace tavlin::formats::thrift
