#pragma once
// Free output names: a file is never written over an existing one; a taken
// name gives way to the first free numbered variant in the same folder
// (report.csv -> report_1.csv, report_2.csv, ...; notes -> notes_1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin::paths {

// The path's metadata can be read, following symbolic links (a link to nothing,
// a missing path or one that cannot be examined counts as free).
bool path_exists(const std::string& path);
// Something, even a dangling symbolic link, already has this name.
bool name_taken(const std::string& path);

// The n-th numbered variant: stem + "_" + n (+ "." + extension when the
// extension is not empty), in the path's folder ("." when it has none).
std::string numbered_variant(const std::string& path, uint32_t n);

// The path itself when it is free, else the first free numbered variant.
std::string rename_if_exists(std::string path);

// Output files are written under a temporary name in the target's folder
// before they get their own: the prefix, this many lowercase hex digits, the
// suffix (".tavlin-0123456789ab.tmp").
inline constexpr std::string_view kTempPrefix = ".tavlin-";
inline constexpr size_t kTempDigits = 12;
inline constexpr std::string_view kTempSuffix = ".tmp";
// The name (no folder) is exactly of that form.
bool is_own_temp_name(std::string_view name);

}  // namespace tavlin::paths
