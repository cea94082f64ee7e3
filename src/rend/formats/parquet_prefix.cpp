#include "formats/parquet_prefix.h"

#include <algorithm>
#include <optional>

#include "base/budget.h"
#include "formats/parquet_metadata.h"
#include "formats/parquet_pages.h"
#include "formats/thrift_compact.h"

namespace tavlin::formats::parquet {
namespace {

using thrift::DecodeError;
using thrift::Type;

// The bytes seen end before the structure does.
struct NeedMore {};

constexpr std::string_view kMagic = "PAR1";

// Where the Thrift compact structure at the start of `seen` ends, without
// decoding it. Bytes past `limit` (the footer's length field) are damage;
// bytes not seen yet are asked for.
uint64_t structure_end(std::string_view seen, uint64_t limit) {
  thrift::Reader r(seen.substr(0, std::min<uint64_t>(seen.size(), limit)));
  try {
    r.skip(Type::Struct);
  } catch (const thrift::Truncated&) {
    if (seen.size() < limit) throw NeedMore{};
    throw DecodeError("structure past the end of the file");
  }
  return r.position();
}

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
      len = structure_end(seen, end - pos_);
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
        if (values_ > kMostCells) return refuse(Verdict::TooLarge, "too many values for memory");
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
