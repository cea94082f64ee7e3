/*
 * Finds unused file names by probing the disk, and recognises the program's temporary names by
 * form alone. A taken path is split once into folder, stem and extension, and numbered candidates
 * are built from those parts until one is free.
 */
#include "paths/output_names.h"

#include <sys/stat.h>

#include "base/number_text.h"
#include "base/text.h"
#include "paths/fs_gate.h"
#include "paths/path_parts.h"

namespace tavlin::paths {

bool path_exists(const std::string& path) {
  struct ::stat st;
  return sys::stat_path(path, st) == 0;
}

bool name_taken(const std::string& path) {
  struct ::stat st;
  // lstat sees a dangling link itself, which path_exists counts as free.
  return sys::lstat_path(path, st) == 0 || sys::stat_path(path, st) == 0;
}

namespace {

struct NameParts {
  std::string folder, stem, ext;
};

NameParts split_for_numbering(const std::string& path) {
  NameParts p;
  auto stem = file_stem(path);
  // A path without a usable stem, such as one ending in "..", is numbered as file_1.
  p.stem = stem && text::is_valid_utf8(*stem) ? std::string(*stem) : "file";
  auto ext = extension(path);
  if (ext && text::is_valid_utf8(*ext)) p.ext = *ext;
  auto par = parent(path);
  // A bare name has an empty parent, which join leaves out, so notes gives notes_1. The "." serves
  // the root and the empty path.
  p.folder = par ? *par : ".";
  return p;
}

std::string variant(const NameParts& p, uint32_t n) {
  std::string name = p.stem;
  name.push_back('_');
  num::append_uint(name, n);
  if (!p.ext.empty()) {
    name.push_back('.');
    name += p.ext;
  }
  return join(p.folder, name);
}

}  // namespace

std::string numbered_variant(const std::string& path, uint32_t n) {
  return variant(split_for_numbering(path), n);
}

std::string rename_if_exists(std::string path) {
  if (!path_exists(path)) return path;
  NameParts parts = split_for_numbering(path);
  // Gaps are filled: with _1 and _3 taken, _2 is returned. The loop ends when n wraps round to 0.
  for (uint32_t n = 1; n != 0; ++n) {
    std::string candidate = variant(parts, n);
    if (!path_exists(candidate)) return candidate;
  }
  return path;  // every numbered name taken: the writer then reports the clash
}

bool is_own_temp_name(std::string_view name) {
  // The exact length, 8 + 12 + 4 = 24 bytes, keeps prefix, digits and suffix from overlapping.
  if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size()) return false;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  for (char c : name.substr(kTempPrefix.size(), kTempDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace tavlin::paths
