#pragma once
// Compound files (OLE2 structured storage), the container of xls workbooks:
// sector tables, the directory and streams, read from bytes held in memory.
// Every sector number, chain and size from the file is checked: loops,
// out-of-range sectors and forged sizes give an error, never a hang.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace tavlin::workbook {

class CompoundFile {
 public:
  // True when the bytes start with the compound-file signature.
  static bool has_signature(std::string_view bytes);
  // Reads the header, the sector tables and the directory.
  static Result<CompoundFile> parse(std::string bytes);

  // Whether a stream of that name lies directly in the root storage (names
  // compared without regard to ASCII letter case).
  bool has_stream(std::string_view name) const;
  // The whole stream; a chain shorter than the stream's size gives what it holds.
  Result<std::string> read_stream(std::string_view name) const;

 private:
  struct Entry {
    std::string name;  // UTF-16 name narrowed to ASCII ('?' for other units)
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  const uint8_t* sector(uint32_t id, size_t& len) const;
  Result<std::vector<uint32_t>> chain(const std::vector<uint32_t>& table, uint32_t start,
                                      uint64_t max_links, bool mini) const;
  Result<std::string> read_chain(uint32_t start, uint64_t size, bool mini) const;
  int find(std::string_view name) const;

  std::string bytes_;
  uint32_t sector_size_ = 512;
  uint32_t sector_count_ = 0;  // sectors present in the file (the last may be partial)
  uint32_t mini_cutoff_ = 4096;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> mini_fat_;
  std::string mini_stream_;
  std::vector<Entry> entries_;
};

}  // namespace tavlin::workbook
