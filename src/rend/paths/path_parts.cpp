/*
 * Splits and joins paths purely as text, without asking the file system. Names, stems, extensions,
 * parents and comparisons all rest on one splitter, so they agree on repeated slashes, "." parts
 * and trailing slashes. The string_view results point into the caller's path and are valid only as
 * long as it is.
 */
#include "paths/path_parts.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

#include "base/text.h"

namespace tavlin::paths {

namespace {

enum class Kind { Root, CurDir, ParentDir, Normal };

// The range is half-open and leaves separators out, except for Root, whose range is the leading
// slash.
struct Comp {
  Kind kind;
  size_t begin, end;  // byte range in the path
};

// "/a//./b/" gives Root, a and b.
std::vector<Comp> components(std::string_view p) {
  std::vector<Comp> out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out.push_back({Kind::Root, 0, 1});
    i = 1;
  }
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view c = p.substr(i, j - i);
    if (c.empty()) {
      // repeated separator
    } else if (c == ".") {
      // A "." counts only at the very start of a relative path; elsewhere it changes nothing and
      // is dropped.
      if (out.empty()) out.push_back({Kind::CurDir, i, j});
    } else if (c == "..") {
      // Kept unresolved, because a/../b need not be b when a is a symbolic link.
      out.push_back({Kind::ParentDir, i, j});
    } else {
      out.push_back({Kind::Normal, i, j});
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string_view> file_name(std::string_view path) {
  auto comps = components(path);
  // A trailing slash doesn't matter, so a/b/ gives b, but a path ending in ".." or consisting of
  // the root has no file name.
  if (comps.empty() || comps.back().kind != Kind::Normal) return std::nullopt;
  return path.substr(comps.back().begin, comps.back().end - comps.back().begin);
}

namespace {

// Position of the "." that separates stem and extension, or npos.
size_t ext_dot(std::string_view name) {
  size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension: .profile is all stem, while a.tar.gz
  // splits into a.tar and gz.
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  return dot;
}

}  // namespace

std::optional<std::string_view> file_stem(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  size_t dot = ext_dot(*name);
  return dot == std::string_view::npos ? *name : name->substr(0, dot);
}

std::optional<std::string_view> extension(std::string_view path) {
  auto name = file_name(path);
  if (!name) return std::nullopt;
  size_t dot = ext_dot(*name);
  if (dot == std::string_view::npos) return std::nullopt;
  // A name ending in a dot has an extension that is present but empty.
  return name->substr(dot + 1);
}

std::optional<std::string> parent(std::string_view path) {
  auto comps = components(path);
  if (comps.empty() || comps.back().kind == Kind::Root) return std::nullopt;
  comps.pop_back();
  if (comps.empty()) return std::string();
  // Cutting at the end of the previous component drops the separators after it: a//b gives a, and
  // /a gives the root slash.
  return std::string(path.substr(0, comps.back().end));
}

std::string join(std::string_view folder, std::string_view name) {
  // An absolute name replaces the folder altogether.
  if (!name.empty() && name[0] == '/') return std::string(name);
  std::string out(folder);
  // An empty folder gets no slash, which would otherwise turn a relative name into an absolute
  // one.
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out += name;
  return out;
}

// Compares the components, so a//b/ equals a/./b, but ./a differs from a because the leading "."
// is kept.
bool same_path(std::string_view a, std::string_view b) {
  auto ca = components(a), cb = components(b);
  if (ca.size() != cb.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i) {
    if (ca[i].kind != cb[i].kind) return false;
    if (a.substr(ca[i].begin, ca[i].end - ca[i].begin) != b.substr(cb[i].begin, cb[i].end - cb[i].begin))
      return false;
  }
  return true;
}

std::string path_text(std::string_view path) {
  return text::is_valid_utf8(path) ? std::string(path) : std::string();
}

std::string path_text_lossy(std::string_view path) { return text::to_valid_utf8(path); }

std::string extension_lower(std::string_view path) {
  auto ext = extension(path);
  if (!ext || !text::is_valid_utf8(*ext)) return std::string();
  bool ascii = true;
  for (unsigned char c : *ext) ascii = ascii && c < 0x80;
  std::string out;
  // Plain ASCII, the usual case, is lowered byte by byte without going through ICU.
  if (ascii) {
    out.assign(*ext);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(ext->data(), static_cast<int32_t>(ext->size())));
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
  return out;
}

}  // namespace tavlin::paths
