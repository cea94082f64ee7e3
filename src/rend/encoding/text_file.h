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

// Lower-level decoders (WHATWG "decode" semantics; malformed input -> U+FFFD).
void append_utf8_lossy(std::string& out, std::string_view bytes);
void append_utf16(std::string& out, std::string_view bytes, bool little_endian);

}  // namespace tavlin::encoding
