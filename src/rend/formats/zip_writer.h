#pragma once
// ZipWriter: the project's one zip writer (workbooks, project files).
//
// Members are written front to back into a ByteSink, each either deflated (raw
// deflate through zlib) or stored, and may be streamed in chunks of any size:
// memory stays flat however large a member grows. The local header goes out
// first and its CRC-32 and sizes are filled in when the member ends, so the
// archive needs no data descriptors. Member times are UTC (DOS date and time of
// the writer's timestamp, clamped to 1980..2107).
//
// No Zip64: a member, an offset or the archive that would reach 4 GiB fails
// with an error instead of wrapping, and an archive holds at most 65,535
// members. After the first failure every later call fails with the same error;
// the sink's content is then useless and the caller discards it.
//
//   formats::ZipWriter zip(sink);
//   zip.add_member("a.txt", "hello");
//   zip.begin_member("big.xml"); zip.write(chunk)...; zip.end_member();
//   zip.finish();   // central directory; nothing may be added afterwards
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "formats/byte_sink.h"

namespace tavlin::formats {

class ZipWriter {
 public:
  enum class Method : uint16_t { Stored = 0, Deflate = 8 };

  // `mtime` stamps every member (seconds since the Unix epoch).
  explicit ZipWriter(ByteSink& sink, std::time_t mtime = std::time(nullptr));
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Starts a member; the previous one must have ended. `level` is zlib's
  // (1 fastest .. 9 smallest, Z_DEFAULT_COMPRESSION) and ignored when stored.
  Status begin_member(std::string_view name, Method method = Method::Deflate,
                      int level = Z_DEFAULT_COMPRESSION);
  Status write(std::string_view data);
  // Appends data the caller deflated itself (raw deflate blocks ending on a
  // byte boundary, e.g. after Z_SYNC_FLUSH) to a Deflate member; `original`
  // is the uncompressed data, for the CRC and size. end_member closes the
  // stream with an empty final block. Lets callers compress in parallel.
  Status write_deflated(std::string_view deflated, std::string_view original);
  // The same with the CRC-32 and size of the uncompressed data given.
  Status write_deflated(std::string_view deflated, uint32_t original_crc, uint64_t original_size);
  Status end_member();
  // begin_member + write + end_member.
  Status add_member(std::string_view name, std::string_view data, Method method = Method::Deflate,
                    int level = Z_DEFAULT_COMPRESSION);
  // Writes the central directory and the end record. The archive is complete
  // only after this has succeeded.
  Status finish();

 private:
  struct Entry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint64_t csize = 0;
    uint64_t usize = 0;
    uint64_t offset = 0;
  };

  Status fail(std::string message);
  Status put(std::string_view bytes);  // buffered, with the 4 GiB check
  Status flush();
  Status drain_deflate(int flush_mode);
  Status patch_local_header(const Entry& e);
  uint64_t position() const { return sink_.size() + used_; }

  ByteSink& sink_;
  uint16_t dos_time_ = 0, dos_date_ = 0;
  std::vector<char> buf_;
  size_t used_ = 0;
  std::vector<Entry> entries_;
  bool in_member_ = false;
  bool finished_ = false;
  std::unique_ptr<AppError> error_;
  z_stream zs_{};
  bool z_ready_ = false;
  int z_level_ = 0;
};

}  // namespace tavlin::formats
