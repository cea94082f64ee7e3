#pragma once
// Reading zip archives (workbooks, project files). Members are found by their
// exact stored name and read into memory or streamed in chunks; nothing is
// ever extracted to disk. Methods: stored, deflate, bzip2, LZMA (14), xz (95),
// zstd (93). Every read checks the CRC-32 and refuses encrypted members, and a
// member may not expand past its declared size nor past the caller's cap. A
// member that grows past kMaxExpansion times the compressed bytes it has used,
// once it is past kExpansionFloor bytes, is damage: real workbooks and project
// files never do, while a crafted one would cost gigabytes from a small file.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

struct archive;

namespace tavlin::formats {

constexpr uint64_t kMaxExpansion = 100;
constexpr uint64_t kExpansionFloor = uint64_t{4} << 20;

// Where a member's deflated bytes lie, for inflating them straight from the
// archive's bytes.
struct PlainDeflated {
  uint64_t data_offset = 0, compressed = 0, size = 0;
  uint32_t crc = 0;
  uint32_t entries = 0;  // entries in the archive's central directory
};
// Reads n bytes of the archive at an offset.
using ArchiveReadAt = std::function<bool(uint64_t at, size_t n, std::string& out)>;
// The one entry of that name in a plain archive (no Zip64, no spanning, the
// central directory right before its end record), deflated, unencrypted, with
// no data descriptor and its local header agreeing; nothing for anything
// else, which the general reader then handles.
std::optional<PlainDeflated> locate_plain_deflated(const ArchiveReadAt& read_at, uint64_t file_size,
                                                   std::string_view name);

struct ZipMember {
  std::string name;  // as stored: no path normalisation
  uint64_t size = 0; // declared uncompressed size (central directory)
  bool encrypted = false;
};

// One member read front to back. Obtained from ZipArchive::stream.
class ZipStream {
 public:
  ~ZipStream();
  ZipStream(const ZipStream&) = delete;
  ZipStream& operator=(const ZipStream&) = delete;

  // The next chunk of data (valid until the next call); empty at the end, which
  // is reported only after the size and CRC checks have passed.
  Result<std::string_view> next();
  // Copies up to n bytes into buf; 0 at the end (after the same checks).
  Result<size_t> read(char* buf, size_t n);
  // Bytes delivered so far.
  uint64_t position() const { return total_; }

 private:
  friend class ZipArchive;
  ZipStream() = default;
  archive* ar_ = nullptr;
  std::shared_ptr<const std::string> source_;  // keeps in-memory archives alive
  std::string name_;
  uint64_t declared_ = 0;
  uint64_t cap_ = 0;
  uint64_t total_ = 0;
  int64_t data_start_ = 0;  // archive position where the member's data begins
  bool done_ = false;
  std::string_view pending_;  // unread rest of the last chunk, for read()
};

class ZipArchive {
 public:
  // Opens and lists the archive; fails when the file is not a readable zip.
  static Result<ZipArchive> open(const std::string& path);
  // Same, over bytes held in memory (tests, fuzzing, nested data).
  static Result<ZipArchive> open_memory(std::string bytes);

  // Members in central-directory order.
  const std::vector<ZipMember>& members() const { return members_; }
  // First member whose stored name equals `name` byte for byte, or nullptr.
  const ZipMember* find(std::string_view name) const;

  // Whole member in memory. Fails when it is missing, encrypted, damaged
  // (CRC, codec) or larger than `max_bytes` (declared or actual).
  Result<std::string> read(std::string_view name, uint64_t max_bytes) const;
  // Sees the bytes of a member read so far, a longer run each call, and
  // stops the reading with its error.
  using Inspect = std::function<Status(std::string_view so_far)>;
  // The same for one large member read at once (a project's table): a
  // deflated member is inflated straight into a buffer of its declared size,
  // which must fit `max_bytes` first, and its CRC-32 checked. Bounded by that
  // size, it is not held to the expansion rule. Any other member, or anything
  // unexpected in the archive's directory, reads as read() does. `inspect`
  // sees the bytes as they come, from the first few kilobytes on; the buffer
  // is filled, and its memory touched, only as far as the inflating got.
  Result<std::string> read_whole(std::string_view name, uint64_t max_bytes, const Inspect& inspect = {}) const;
  // Member as a stream, with the same checks made while reading.
  Result<std::unique_ptr<ZipStream>> stream(std::string_view name, uint64_t max_bytes) const;

 private:
  Result<archive*> open_handle() const;
  Result<std::string> read_inspected(std::string_view name, uint64_t max_bytes, const Inspect& inspect) const;
  // Bytes [offset, offset + n) of the archive, or false when they are not all there.
  bool read_at(uint64_t offset, size_t n, std::string& out) const;
  Status list_members();
  std::string path_;
  std::shared_ptr<const std::string> bytes_;  // set for in-memory archives
  std::vector<ZipMember> members_;
};

}  // namespace tavlin::formats
