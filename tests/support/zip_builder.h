#pragma once
// Builds zip archives in memory for tests: every method the readers take
// (stored, deflate, bzip2, LZMA, xz, zstd) and forged headers for bad-input
// cases (wrong CRC or sizes, encryption flag).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlin::testing {

enum class ZipMethod : uint16_t { Stored = 0, Deflate = 8, Bzip2 = 12, Lzma = 14, Zstd = 93, Xz = 95 };

struct ZipEntry {
  std::string name;
  std::string data;
  ZipMethod method = ZipMethod::Deflate;
  std::optional<uint32_t> crc;             // forged CRC-32 (default: the real one)
  std::optional<uint32_t> declared_size;   // forged uncompressed size
  bool encrypted_flag = false;             // general-purpose bit 0
};

std::string build_zip(const std::vector<ZipEntry>& entries);
// Writes bytes to a file, replacing it; throws on failure.
void write_file(const std::string& path, const std::string& bytes);
// A file's bytes; throws when it cannot be read.
std::string read_file(const std::string& path);
// A fresh folder under the build folder for one test's files.
std::string temp_dir(const std::string& name);

}  // namespace tavlin::testing
