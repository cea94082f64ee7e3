#pragma once
// Reading a text file whose encoding is not declared: the first bytes choose a
// label ("utf-8-sig", "utf-16", "utf-8"), then the bytes are decoded to UTF-8.
// Decoding never fails: malformed input becomes U+FFFD, and a file that is not
// valid UTF-8 (and has no byte-order mark) is read as Windows-1251.
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace tavlin::encoding {

// The label for a file starting with these bytes (at most the first 3 are read).
std::string_view sniff_label(std::string_view head);

// Decodes a whole file's bytes by the label of its first bytes.
std::string decode_text(std::string bytes);

// The whole file decoded. Fails only when the file cannot be opened or read
// (the file system's error text), or is too large for memory.
Result<std::string> read_text_file(const std::string& path);

// A text file open for reading. When it is a regular file labelled "utf-8" or
// "utf-8-sig", its bytes after the label's byte-order mark are the text as
// long as they are valid UTF-8: a reader may then take them range by range,
// with no copy of the whole file in memory, and decode the whole file only
// when they are not.
class TextFile {
 public:
  // Fails as read_text_file does when the file cannot be opened or is too large.
  static Result<TextFile> open(const std::string& path);
  TextFile(TextFile&& o) noexcept
      : fd_(o.fd_), size_(o.size_), body_(o.body_), regular_(o.regular_), ranged_(o.ranged_) {
    o.fd_ = -1;
  }
  TextFile& operator=(TextFile&&) = delete;
  ~TextFile();

  // Whether the bytes [body_offset(), size()) may be read as the text.
  bool ranged() const { return ranged_; }
  uint64_t body_offset() const { return body_; }
  uint64_t size() const { return size_; }
  // Bytes [from, to) into `buf`; false when fewer could be read (the file
  // changed or a read failed).
  bool read_range(uint64_t from, uint64_t to, std::string& buf) const;
  // The whole file decoded, as read_text_file gives it.
  Result<std::string> decode_all() const;

 private:
  explicit TextFile(int fd) : fd_(fd) {}
  int fd_;
  uint64_t size_ = 0;
  uint64_t body_ = 0;
  bool regular_ = false;
  bool ranged_ = false;
};

// Lower-level decoders (WHATWG "decode" semantics; malformed input -> U+FFFD).
void append_utf8_lossy(std::string& out, std::string_view bytes);
void append_utf16(std::string& out, std::string_view bytes, bool little_endian);

}  // namespace tavlin::encoding
