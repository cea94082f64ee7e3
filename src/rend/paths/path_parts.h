#pragma once
// Path terms on byte strings (std::filesystem's parent of "/" is "/", its
// extension of "notes." is ".", and it replaces a folder by an absolute right
// side in a join; these follow the rules the rest of the system relies on).
//
// Components: a leading "/" is the root; empty and "." components are skipped
// except a leading "."; ".." is a parent component.
// - file name: the last component when it is a plain name (none for "..", ".",
//   a root or an empty path);
// - stem and extension: the file name split at its last "."; a name whose only
//   "." is its first character has no extension (.json); notes. has the
//   extension "" (empty, but present);
// - parent: the path without its last component; "" for a bare name; none for
//   a root or an empty path.
#include <optional>
#include <string>
#include <string_view>

namespace tavlin::paths {

std::optional<std::string_view> file_name(std::string_view path);
std::optional<std::string_view> file_stem(std::string_view path);
std::optional<std::string_view> extension(std::string_view path);
std::optional<std::string> parent(std::string_view path);

// Appends `name` as a further component; a `name` that is absolute stands alone.
std::string join(std::string_view folder, std::string_view name);

// The two paths have the same components ("a//b/" and "a/./b" are equal).
bool same_path(std::string_view a, std::string_view b);

// The path as reply text: itself when valid UTF-8, else the empty text.
std::string path_text(std::string_view path);
// The path as text with invalid bytes replaced by U+FFFD.
std::string path_text_lossy(std::string_view path);

// The extension for choosing a file type: the empty text when there is none or
// it is not valid UTF-8, else the extension lower-cased.
std::string extension_lower(std::string_view path);

}  // namespace tavlin::paths
