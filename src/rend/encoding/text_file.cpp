#include "encoding/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/budget.h"
#include "base/text.h"
#include "encoding/windows1251.h"

namespace tavlin::encoding {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string os_error_text(int err) { return std::system_category().message(err); }

// Room for the decoded text: each input byte may become up to 3 UTF-8 bytes.
uint64_t max_file_bytes() { return budget::max_bytes() / 4; }

}  // namespace

std::string_view sniff_label(std::string_view head) {
  if (starts_with(head, "\xEF\xBB\xBF")) return "utf-8-sig";
  if (starts_with(head, "\xFF\xFE") || starts_with(head, "\xFE\xFF")) return "utf-16";
  return "utf-8";
}

// WHATWG UTF-8 decoder: a maximal invalid subpart gives one U+FFFD.
void append_utf8_lossy(std::string& out, std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size(), i = 0;
  out.reserve(out.size() + n + 16);
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      size_t j = i + 1;
      while (j < n && s[j] < 0x80) ++j;
      out.append(bytes.data() + i, j - i);
      i = j;
      continue;
    }
    size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t k = 1;
    while (k <= need && i + k < n) {
      unsigned char c = s[i + k];
      if (c < lo || c > hi) break;
      lo = 0x80;
      hi = 0xBF;
      ++k;
    }
    if (k == need + 1) {
      out.append(bytes.data() + i, k);
    } else {
      out += kReplacement;  // the bytes read so far; the breaking byte is read again
    }
    i += k;
  }
}

// WHATWG UTF-16 decoder (shared by UTF-16LE and UTF-16BE).
void append_utf16(std::string& out, std::string_view bytes, bool little_endian) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  out.reserve(out.size() + n / 2 * 3 + 4);
  char16_t lead = 0;  // pending lead surrogate, 0 when none
  for (size_t i = 0; i + 1 < n; i += 2) {
    char16_t u = little_endian ? static_cast<char16_t>(s[i] | (s[i + 1] << 8))
                               : static_cast<char16_t>((s[i] << 8) | s[i + 1]);
    if (lead) {
      char16_t l = lead;
      lead = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        text::append_utf8(out, 0x10000 + ((char32_t{l} - 0xD800) << 10) + (u - 0xDC00));
        continue;
      }
      out += kReplacement;  // lone lead; this unit is read on its own below
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      lead = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out += kReplacement;
    } else if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else {
      text::append_utf8(out, u);
    }
  }
  if (lead || n % 2) out += kReplacement;  // one error for whatever is left over
}

std::string decode_text(std::string bytes) {
  std::string_view label = sniff_label(bytes);
  std::string_view body(bytes);
  std::string out;
  if (label == "utf-8-sig") {
    body.remove_prefix(3);
    if (text::is_valid_utf8(body)) {
      bytes.erase(0, 3);
      return bytes;
    }
    append_utf8_lossy(out, body);
    return out;
  }
  if (label == "utf-16") {
    bool le = starts_with(body, "\xFF\xFE");
    body.remove_prefix(2);
    // A second byte-order mark overrides the first and is removed.
    if (starts_with(body, "\xEF\xBB\xBF")) {
      append_utf8_lossy(out, body.substr(3));
      return out;
    }
    if (starts_with(body, "\xFE\xFF")) {
      le = false;
      body.remove_prefix(2);
    } else if (starts_with(body, "\xFF\xFE")) {
      le = true;
      body.remove_prefix(2);
    }
    append_utf16(out, body, le);
    return out;
  }
  if (text::is_valid_utf8(body)) return bytes;
  append_windows1251(out, body);
  return out;
}

TextFile::~TextFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<TextFile> TextFile::open(const std::string& path) {
  TextFile f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd_ < 0) return AppError(os_error_text(errno));
  struct stat st {};
  if (::fstat(f.fd_, &st) != 0) return AppError(os_error_text(errno));
  auto too_large = [&] { return AppError("File is too large to load (" + std::to_string(st.st_size) + " bytes)"); };
  if (!S_ISREG(st.st_mode)) return f;  // a pipe or device: read once, as a whole
  f.regular_ = true;
  f.size_ = static_cast<uint64_t>(st.st_size);
  // Some regular files (in /proc) report no size yet have bytes: read those whole.
  if (f.size_ == 0) return f;
  // A text read in ranges is never held whole: only one decoded whole must
  // fit beside its table.
  std::string head;
  if (!f.read_range(0, std::min<uint64_t>(3, f.size_), head)) {
    if (f.size_ > max_file_bytes()) return too_large();
    return f;
  }
  std::string_view label = sniff_label(head);
  f.ranged_ = label != "utf-16";
  f.body_ = label == "utf-8-sig" ? 3 : 0;
  if (!f.ranged_ && f.size_ > max_file_bytes()) return too_large();
  return f;
}

bool TextFile::read_range(uint64_t from, uint64_t to, std::string& buf) const {
  buf.resize(static_cast<size_t>(to - from));
  size_t len = 0;
  while (len < buf.size()) {
    ssize_t r = ::pread(fd_, buf.data() + len, buf.size() - len, static_cast<off_t>(from + len));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    len += static_cast<size_t>(r);
  }
  return true;
}

Result<std::string> TextFile::decode_all() const {
  const uint64_t limit = max_file_bytes();
  std::string bytes;
  size_t len = 0;
  bytes.resize(size_ ? static_cast<size_t>(size_) + 1 : 65536);
  for (;;) {
    if (len == bytes.size()) {
      if (bytes.size() > limit) return AppError("File is too large to load");
      bytes.resize(bytes.size() * 2);
    }
    // Positioned reads on regular files: from the start, whatever was read before.
    ssize_t r = regular_ ? ::pread(fd_, bytes.data() + len, bytes.size() - len, static_cast<off_t>(len))
                                 : ::read(fd_, bytes.data() + len, bytes.size() - len);
    if (r < 0) {
      if (errno == EINTR) continue;
      return AppError(os_error_text(errno));
    }
    if (r == 0) break;
    len += static_cast<size_t>(r);
  }
  bytes.resize(len);
  return decode_text(std::move(bytes));
}

Result<std::string> read_text_file(const std::string& path) {
  auto f = TextFile::open(path);
  TAVLIN_RETURN_IF_ERROR(f);
  return f->decode_all();
}

}  // namespace tavlin::encoding
