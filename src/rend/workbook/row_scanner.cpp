// Plain-markup tokenizer for pieces of worksheet rows.
#include "workbook/row_scanner.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"

namespace tavlin::workbook {
namespace {

// Character classes of the plain subset.
enum : uint8_t { kNameStart = 1, kNameChar = 2, kSpace = 4, kText = 8, kValue = 16 };

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) {
    if (c != '<' && c != '&') t[c] |= kValue;
    if (c != '<' && c != '&' && c != '>') t[c] |= kText;
  }
  for (int c = 'a'; c <= 'z'; ++c) t[c] |= kNameStart | kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kNameChar;
  t['_'] |= kNameStart | kNameChar;
  t['-'] |= kNameChar;
  t['.'] |= kNameChar;
  t[':'] |= kNameChar;
  t['\t'] |= kSpace | kText;
  t['\n'] |= kSpace | kText;
  t[' '] |= kSpace;
  t['\r'] |= kSpace;
  return t;
}
constexpr std::array<uint8_t, 256> kClass = make_classes();

inline bool is(char c, uint8_t cls) { return kClass[static_cast<unsigned char>(c)] & cls; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the name at p, or nullptr for anything but a plain ASCII name
// with at most one colon, inside. `local` is set to the part after the colon,
// the name handlers are given.
const char* scan_name(const char* p, const char* end, std::string_view& local) {
  if (p == end || !is(*p, kNameStart)) return nullptr;
  const char* start = p;
  const char* q = p + 1;
  int colons = 0;
  for (; q < end && is(*q, kNameChar); ++q) {
    if (*q == ':') {
      ++colons;
      start = q + 1;
    }
  }
  if (colons > 1 || q[-1] == ':') return nullptr;
  local = std::string_view(start, static_cast<size_t>(q - start));
  return q;
}

bool is_xml_char(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Decodes the reference starting at p ('&') into out; the position after its
// ';', or nullptr when it is not one of the plain forms.
const char* decode_reference(const char* p, const char* end, std::string& out) {
  const char* semi = p + 1;
  while (semi < end && semi - p <= 10 && *semi != ';') ++semi;
  if (semi >= end || *semi != ';') return nullptr;
  std::string_view body(p + 1, static_cast<size_t>(semi - p - 1));
  if (body.size() >= 2 && body[0] == '#') {
    uint32_t cp = 0;
    if (body[1] == 'x') {
      if (body.size() < 3 || body.size() > 8) return nullptr;
      for (char c : body.substr(2)) {
        int v = is_digit(c) ? c - '0'
                : (c >= 'a' && c <= 'f')                ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                ? c - 'A' + 10
                                                        : -1;
        if (v < 0) return nullptr;
        cp = cp * 16 + static_cast<uint32_t>(v);
      }
    } else {
      if (body.size() > 8) return nullptr;
      for (char c : body.substr(1)) {
        if (!is_digit(c)) return nullptr;
        cp = cp * 10 + static_cast<uint32_t>(c - '0');
      }
    }
    if (!is_xml_char(cp)) return nullptr;
    text::append_utf8(out, static_cast<char32_t>(cp));
  } else if (body == "lt") {
    out.push_back('<');
  } else if (body == "gt") {
    out.push_back('>');
  } else if (body == "amp") {
    out.push_back('&');
  } else if (body == "quot") {
    out.push_back('"');
  } else if (body == "apos") {
    out.push_back('\'');
  } else {
    return nullptr;
  }
  return semi + 1;
}

class Scanner {
 public:
  Scanner(std::string_view xml, formats::XmlHandler& h) : p_(xml.data()), end_(xml.data() + xml.size()), h_(h) {}

  // False on markup outside the plain subset.
  bool run() {
    while (p_ < end_ && !h_.failed()) {
      if (*p_ != '<') {
        if (!text()) return false;
      } else if (p_ + 1 < end_ && p_[1] == '/') {
        if (!end_tag()) return false;
      } else {
        if (!start_tag()) return false;
      }
    }
    return h_.failed() || open_.empty();
  }

 private:
  // Character data up to the next '<': raw text without carriage returns
  // (expat would change them), control characters, '>' or non-ASCII bytes.
  bool text() {
    const char* q = p_;
    bool refs = false;
    for (; q < end_ && *q != '<'; ++q) {
      if (is(*q, kText)) continue;
      if (*q != '&') return false;
      refs = true;
    }
    if (!refs) {
      h_.text(std::string_view(p_, static_cast<size_t>(q - p_)));
      p_ = q;
      return true;
    }
    decoded_.clear();
    for (const char* r = p_; r < q;) {
      if (*r != '&') {
        decoded_.push_back(*r++);
        continue;
      }
      r = decode_reference(r, q, decoded_);
      if (!r) return false;
    }
    h_.text(decoded_);
    p_ = q;
    return true;
  }

  bool end_tag() {
    const char* name = p_ + 2;
    std::string_view local;
    const char* r = scan_name(name, end_, local);
    if (!r) return false;
    std::string_view qname(name, static_cast<size_t>(r - name));
    while (r < end_ && is(*r, kSpace)) ++r;
    if (r == end_ || *r != '>') return false;
    if (open_.empty() || open_.back() != qname) return false;
    open_.pop_back();
    p_ = r + 1;
    h_.end(local);
    return true;
  }

  bool start_tag() {
    const char* name = p_ + 1;
    std::string_view local;
    const char* r = scan_name(name, end_, local);
    if (!r) return false;
    std::string_view qname(name, static_cast<size_t>(r - name));
    attr_text_.clear();
    spans_.clear();
    names_.clear();
    bool spaced = false, empty = false;
    for (;;) {
      if (r == end_) return false;
      const char c = *r;
      if (c == '>') {
        ++r;
        break;
      }
      if (c == '/') {
        if (r + 1 == end_ || r[1] != '>') return false;
        r += 2;
        empty = true;
        break;
      }
      if (is(c, kSpace)) {
        while (r < end_ && is(*r, kSpace)) ++r;
        spaced = true;
        continue;
      }
      if (!spaced) return false;  // attributes are separated by white space
      const char* an = r;
      std::string_view alocal;
      r = scan_name(r, end_, alocal);
      if (!r) return false;
      std::string_view aname(an, static_cast<size_t>(r - an));
      while (r < end_ && is(*r, kSpace)) ++r;
      if (r == end_ || *r != '=') return false;
      ++r;
      while (r < end_ && is(*r, kSpace)) ++r;
      if (r == end_ || (*r != '"' && *r != '\'')) return false;
      const char quote = *r++;
      const char* vs = r;
      // Plain values only: expat would normalise white space and references.
      for (; r < end_ && *r != quote; ++r)
        if (!is(*r, kValue)) return false;
      if (r == end_) return false;
      std::string_view value(vs, static_cast<size_t>(r - vs));
      ++r;
      for (std::string_view seen : names_)
        if (seen == aname) return false;  // a repeated attribute is an error for expat
      names_.push_back(aname);
      spans_.push_back(attr_text_.size());
      attr_text_.append(aname).push_back('\0');
      spans_.push_back(attr_text_.size());
      attr_text_.append(value).push_back('\0');
      spaced = false;
    }
    // The root counts as one level, as in "<root>" + piece.
    if (open_.size() + 2 > static_cast<size_t>(formats::kMaxXmlDepth)) return false;
    attrs_.clear();
    for (size_t off : spans_) attrs_.push_back(attr_text_.data() + off);
    attrs_.push_back(nullptr);
    p_ = r;
    h_.start(local, attrs_.data());
    if (empty) {
      if (!h_.failed()) h_.end(local);
    } else {
      open_.push_back(qname);
    }
    return true;
  }

  const char* p_;
  const char* end_;
  formats::XmlHandler& h_;
  std::vector<std::string_view> open_, names_;
  std::string decoded_, attr_text_;
  std::vector<size_t> spans_;
  std::vector<const char*> attrs_;
};

}  // namespace

ScanResult scan_rows(std::string_view xml, std::string_view root, formats::XmlHandler& handler) {
  const char* no_attrs[] = {nullptr};
  handler.start(root, no_attrs);
  if (handler.failed()) return ScanResult::Done;
  Scanner s(xml, handler);
  if (!s.run()) return ScanResult::Refused;
  if (!handler.failed()) handler.end(root);
  return ScanResult::Done;
}

}  // namespace tavlin::workbook
