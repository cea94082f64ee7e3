/*
 * Reads a file in 64 KiB pieces into one string, checking the running total against the memory
 * budget before each append, so an oversized file fails before it is held whole.
 */
#include "workbook/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/budget.h"

namespace tavlin::workbook {

Result<std::string> read_file_bytes(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return AppError(std::strerror(errno));
  std::string out;
  char buf[1 << 16];
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, f.get());
    if (n > 0) {
      if (out.size() + n > budget::max_bytes()) return AppError("File is too large to load");
      out.append(buf, n);
    }
    // A short count means end of file or an error; only ferror tells them apart.
    if (n < sizeof buf) {
      if (std::ferror(f.get())) return AppError(std::strerror(errno));
      break;
    }
  }
  return out;
}

}  // namespace tavlin::workbook
