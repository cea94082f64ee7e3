#pragma once
// A deflated zip member of a workbook file inflated with ISA-L, several times
// faster than the general zip reader, for streaming large sheets. It takes
// only plain members (found once in the central directory, no Zip64, no
// encryption, local header agreeing) and stops at the first doubt: the
// caller then reads the member the ordinary way, which has the last word.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavlin::workbook {

class FastInflate {
 public:
  // Nothing when the file or member is not plain enough.
  static std::unique_ptr<FastInflate> open(const std::string& path, const std::string& member, uint64_t max_bytes);
  ~FastInflate();
  FastInflate(const FastInflate&) = delete;
  FastInflate& operator=(const FastInflate&) = delete;

  // The next chunk (valid until the next call); empty at the end, after the
  // size and CRC-32 checks. False on any damage, or beyond `max_bytes`, the
  // declared size or the zip reader's expansion limit.
  bool next(std::string_view& chunk);

 private:
  FastInflate() = default;
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tavlin::workbook
