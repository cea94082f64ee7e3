#pragma once
// Reading a text file whose encoding is not declared: the first bytes choose a
// label ("utf-8-sig", "utf-16", "utf-8"), then the bytes are decoded to UTF-8.
// Decoding never fails: malformed input becomes U+FFFD, and a file that is not
// valid UTF-8 (and has no byte-order mark) is read as Windows-1251.
#include <memory>
#include <string>
#include <string_view>

#include "table/app_error.h"

namespace tavlin::encoding {

// The label for a file starting with these bytes (at most the first 3 are read).
std::string_view sniff_label(std::string_view head);

// Decodes a whole file's bytes by the label of its first bytes.
std::string decode_text(std::string bytes);

// A whole text file decoded to UTF-8. A file that is valid UTF-8 is used in
// place, so a large file is never held twice.
class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::string text) : owned_(std::move(text)) {}
  std::string_view view() const {
    return raw_ ? std::string_view(raw_.get() + skip_, size_) : std::string_view(owned_);
  }
  std::string take_string() &&;

 private:
  friend Result<TextBuffer> load_text_file(const std::string& path);
  struct Free {
    void operator()(char* p) const noexcept;
  };
  std::unique_ptr<char, Free> raw_;  // the file's own bytes
  size_t skip_ = 0, size_ = 0;       // the text inside them (after a byte-order mark)
  std::string owned_;                // or the decoded text
};

// The whole file decoded. Fails only when the file cannot be opened or read
// (the file system's error text), or is too large for memory.
Result<TextBuffer> load_text_file(const std::string& path);
Result<std::string> read_text_file(const std::string& path);

// Lower-level decoders (WHATWG "decode" semantics; malformed input -> U+FFFD).
void append_utf8_lossy(std::string& out, std::string_view bytes);
void append_utf16(std::string& out, std::string_view bytes, bool little_endian);

}  // namespace tavlin::encoding
