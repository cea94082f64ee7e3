#pragma once
// Where writers put their bytes: a file being created (file_io::OutputFile) or
// memory (StringSink). Writers never touch the file system themselves.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace tavlin::formats {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends bytes at the end.
  virtual Status write(std::string_view bytes) = 0;
  // Overwrites bytes already written, starting at `offset` (offset + size <= size()).
  virtual Status write_at(uint64_t offset, std::string_view bytes) = 0;
  // Bytes written so far.
  virtual uint64_t size() const = 0;
  // A hint that about `bytes` more bytes follow soon.
  virtual void expect(uint64_t /*bytes*/) {}
};

class StringSink final : public ByteSink {
 public:
  Status write(std::string_view bytes) override {
    data_.append(bytes);
    return ok_status();
  }
  Status write_at(uint64_t offset, std::string_view bytes) override {
    if (offset > data_.size() || bytes.size() > data_.size() - offset)
      return AppError("write past the end of the data");
    data_.replace(static_cast<size_t>(offset), bytes.size(), bytes);
    return ok_status();
  }
  uint64_t size() const override { return data_.size(); }
  // Room for them and a little more (a footer, say), so the data is not
  // moved into a buffer twice its size for a few last bytes.
  void expect(uint64_t bytes) override {
    uint64_t want = data_.size() + bytes + bytes / 64 + (uint64_t{64} << 10);
    if (want > data_.capacity() && want <= data_.max_size()) data_.reserve(static_cast<size_t>(want));
  }
  const std::string& data() const { return data_; }
  std::string take() { return std::move(data_); }

 private:
  std::string data_;
};

}  // namespace tavlin::formats
