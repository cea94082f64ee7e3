#pragma once
// Follows a Parquet file's bytes as they arrive, front to back, and tells as
// soon as they can no longer be a Parquet file of the declared size, so that
// a member that inflates far past its content is refused before it is whole.
// It takes the file for what every writer makes: the magic, then pages (a
// header, then its data), bloom filters and Thrift structures (page indexes,
// the footer) up to the footer's length and closing magic. What it passes is
// still read and checked in full by the Parquet reader.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::formats::parquet {

class PrefixCheck {
 public:
  enum class Verdict { Possible, NotParquet, TooLarge };

  // file_size: the size the bytes are declared to reach.
  explicit PrefixCheck(uint64_t file_size) : size_(file_size) {}

  // All bytes so far, a longer run each call. Once it refuses, it keeps
  // refusing; why() then says why.
  Verdict check(std::string_view prefix);
  const std::string& why() const { return why_; }

 private:
  Verdict refuse(Verdict v, std::string why);

  uint64_t size_;
  uint64_t pos_ = 0;       // where the next structure starts
  uint64_t retry_at_ = 0;  // prefix size at which an unfinished structure is scanned again
  uint64_t pages_ = 0;
  uint64_t structures_ = 0;  // other than page headers and bloom filters
  uint64_t values_ = 0;      // declared by data pages
  Verdict verdict_ = Verdict::Possible;
  std::string why_;
};

}  // namespace tavlin::formats::parquet
