#include "formats/parquet_prefix.h"

#include <optional>

#include "base/budget.h"
#include "formats/parquet_pages.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {
namespace {

using thrift::DecodeError;
using thrift::Type;

// The bytes seen end before the structure does.
struct NeedMore {};

constexpr int kMaxDepth = 64;
constexpr std::string_view kMagic = "PAR1";

// Finds where one Thrift compact structure ends without decoding it. Bytes
// past `limit` (the footer's length field) are damage; bytes not seen yet
// are asked for.
class Span {
 public:
  Span(std::string_view seen, uint64_t limit) : seen_(seen), limit_(limit) {}

  uint64_t structure() {
    fields(0);
    return pos_;
  }

 private:
  void need(uint64_t n) {
    if (n > limit_ - pos_) throw DecodeError("structure past the end of the file");
    if (n > seen_.size() - pos_) throw NeedMore{};
  }
  uint8_t byte() {
    need(1);
    return static_cast<uint8_t>(seen_[pos_++]);
  }
  uint64_t varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = byte();
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    throw DecodeError("malformed varint");
  }
  static Type type_of(uint8_t nibble) {
    if (nibble == 0 || nibble > static_cast<uint8_t>(Type::Struct)) throw DecodeError("bad field type");
    return static_cast<Type>(nibble);
  }
  void fields(int depth) {
    if (depth > kMaxDepth) throw DecodeError("structure nested too deeply");
    for (;;) {
      const uint8_t header = byte();
      if (header == 0) return;
      if ((header >> 4) == 0) varint();  // a field id written in full
      value(type_of(header & 0x0F), depth, false);
    }
  }
  // Booleans in lists and maps take a byte; in a field, none.
  void value(Type t, int depth, bool element) {
    switch (t) {
      case Type::BoolTrue:
      case Type::BoolFalse:
        if (element) byte();
        return;
      case Type::Byte: byte(); return;
      case Type::I16:
      case Type::I32:
      case Type::I64: varint(); return;
      case Type::Double: skip(8); return;
      case Type::Binary: skip(varint()); return;
      case Type::List:
      case Type::Set: {
        const uint8_t header = byte();
        uint64_t n = header >> 4;
        if (n == 15) n = varint();
        const Type et = type_of(header & 0x0F);
        elements(n, et, std::nullopt, depth);
        return;
      }
      case Type::Map: {
        const uint64_t n = varint();
        if (n == 0) return;
        const uint8_t kv = byte();
        elements(n, type_of(kv >> 4), type_of(kv & 0x0F), depth);
        return;
      }
      case Type::Struct: fields(depth + 1); return;
      default: throw DecodeError("bad field type");
    }
  }
  // n elements of a list, or n pairs of a map.
  void elements(uint64_t n, Type a, std::optional<Type> b, int depth) {
    // Every element takes at least a byte.
    if (n > limit_ - pos_) throw DecodeError("list longer than the file");
    for (uint64_t i = 0; i < n; ++i) {
      value(a, depth + 1, true);
      if (b) value(*b, depth + 1, true);
    }
  }
  void skip(uint64_t n) {
    need(n);
    pos_ += n;
  }

  std::string_view seen_;
  uint64_t limit_;
  uint64_t pos_ = 0;
};

// A bloom filter's header: its bit set (numBytes raw bytes) follows it.
std::optional<int64_t> bloom_filter_bytes(std::string_view header) {
  try {
    thrift::Reader r(header);
    int64_t bytes = -1;
    int structs = 0;
    for (;;) {
      auto f = r.next_field();
      if (f.type == Type::Stop) break;
      if (f.id == 1 && f.type == Type::I32) {
        bytes = r.read_i32();
      } else {
        if (f.id >= 2 && f.id <= 4 && f.type == Type::Struct) ++structs;
        r.skip(f.type);
      }
    }
    if (bytes >= 0 && structs == 3) return bytes;
  } catch (const DecodeError&) {
  }
  return std::nullopt;
}

}  // namespace

PrefixCheck::Verdict PrefixCheck::refuse(Verdict v, std::string why) {
  verdict_ = v;
  why_ = std::move(why);
  return v;
}

PrefixCheck::Verdict PrefixCheck::check(std::string_view prefix) {
  if (verdict_ != Verdict::Possible) return verdict_;
  // More bytes than declared: the zip reader refuses the member itself.
  if (prefix.size() > size_) return verdict_;
  if (size_ < 2 * kMagic.size() + 4) return refuse(Verdict::NotParquet, "not a Parquet file");
  if (pos_ == 0) {
    if (prefix.size() < kMagic.size()) return verdict_;
    if (prefix.substr(0, kMagic.size()) != kMagic) return refuse(Verdict::NotParquet, "not a Parquet file");
    pos_ = kMagic.size();
  }
  const bool whole = prefix.size() == size_;
  // The footer's length and closing magic.
  const uint64_t end = size_ - 8;
  // A structure cut by the end of the bytes seen is scanned again only once
  // the bytes past its start have doubled, so that one long structure costs
  // its length a few times, not once a call.
  if (!whole && prefix.size() < retry_at_) return verdict_;
  while (pos_ < end && pos_ < prefix.size()) {
    const std::string_view seen = prefix.substr(pos_);
    uint64_t len = 0;
    try {
      len = Span(seen, end - pos_).structure();
    } catch (const NeedMore&) {
      retry_at_ = pos_ + 2 * seen.size();
      return verdict_;
    } catch (const DecodeError& e) {
      return refuse(Verdict::NotParquet, e.what());
    }
    const std::string_view header = seen.substr(0, len);
    std::optional<PageHeader> page;
    try {
      thrift::Reader r(header);
      page = read_page_header(r);
    } catch (const DecodeError&) {
    }
    uint64_t body = 0;
    if (page && (page->type < 0 || page->type > 3)) page.reset();
    if (page) {
      body = static_cast<uint64_t>(page->compressed);
      if (static_cast<uint64_t>(page->uncompressed) > budget::max_bytes())
        return refuse(Verdict::TooLarge, "page too large for memory");
      if ((page->type == 0 || page->type == 3) && page->num_values > 0) {
        values_ += static_cast<uint64_t>(page->num_values);
        if (values_ > budget::max_cells()) return refuse(Verdict::TooLarge, "too many values for memory");
      }
      ++pages_;
    } else if (auto bits = bloom_filter_bytes(header)) {
      body = static_cast<uint64_t>(*bits);
    } else {
      // Page indexes, column metadata, the footer: a few for each column
      // chunk, and never empty.
      if (len == 1) return refuse(Verdict::NotParquet, "empty structure");
      if (++structures_ > 4 * pages_ + 4) return refuse(Verdict::NotParquet, "structures without pages");
    }
    if (body > end - pos_ - len) return refuse(Verdict::NotParquet, "page past the end of the file");
    pos_ += len + body;
  }
  return verdict_;
}

}  // namespace tavlin::formats::parquet
