#pragma once
// Small file helpers for the request tests that write and read real files.
#include <fstream>
#include <sstream>
#include <string>

#include "base/json_value.h"

namespace tavlin::processor::testing {

inline std::string read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The text as a JSON string literal, for building request texts.
inline std::string quoted(const std::string& text) { return JsonValue(text).dump(); }

}  // namespace tavlin::processor::testing
