#include "formats/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/budget.h"

namespace tavlin::formats {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

std::string archive_message(archive* a, const char* fallback) {
  const char* s = a ? archive_error_string(a) : nullptr;
  return (s && *s) ? std::string(s) : std::string(fallback);
}

std::string entry_name(archive_entry* e) {
  // The UTF-8 form when libarchive can give it; else the raw stored bytes.
  const char* n = archive_entry_pathname_utf8(e);
  if (!n) n = archive_entry_pathname(e);
  return n ? std::string(n) : std::string();
}

uint32_t le16_at(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t le32_at(std::string_view b, size_t at) { return le16_at(b, at) | le16_at(b, at + 2) << 16; }

// Reserves n bytes for `s`; a large buffer is asked for in huge pages where
// the system allows them (far fewer page faults while it is filled).
void reserve_buffer(std::string& s, size_t n) {
  constexpr size_t kHuge = size_t{2} << 20;
  s.reserve(n);
  if (n >= 4 * kHuge) {
    uintptr_t from = (reinterpret_cast<uintptr_t>(s.data()) + kHuge - 1) & ~(kHuge - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(s.data()) + n) & ~(kHuge - 1);
    if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
}

// Sizes `s` to n bytes, reserved as above.
void size_buffer(std::string& s, size_t n) {
  reserve_buffer(s, n);
  s.resize(n);
}

// The first bytes a whole-member read inflates before it shows them to its
// caller, and the most it inflates between two looks.
constexpr size_t kFirstStep = 64 * 1024;
constexpr size_t kMaxStep = 8 << 20;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

struct HandleCloser {
  archive* a;
  ~HandleCloser() {
    if (a) archive_read_free(a);
  }
  archive* release() {
    archive* r = a;
    a = nullptr;
    return r;
  }
};

}  // namespace

ZipStream::~ZipStream() {
  if (ar_) archive_read_free(ar_);
}

Result<std::string_view> ZipStream::next() {
  if (done_) return std::string_view();
  const void* buf = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    int r = archive_read_data_block(ar_, &buf, &size, &offset);
    if (r == ARCHIVE_EOF) {
      if (total_ != declared_)
        return AppError("Zip member " + name_ + " is shorter than its declared size");
      done_ = true;
      return std::string_view();
    }
    // libarchive reports a CRC mismatch as a warning: any warning is a failure here.
    if (r != ARCHIVE_OK)
      return AppError("Cannot read zip member " + name_ + ": " + archive_message(ar_, "damaged data"));
    // Zip members have no holes: every block continues where the last ended.
    if (offset < 0 || static_cast<uint64_t>(offset) != total_)
      return AppError("Cannot read zip member " + name_ + ": damaged data");
    if (size == 0) continue;
    if (size > declared_ - total_)
      return AppError("Zip member " + name_ + " is larger than its declared size");
    if (size > cap_ - total_) return AppError("Zip member " + name_ + " is too large to read");
    total_ += size;
    if (total_ > kExpansionFloor) {
      // Compressed bytes consumed so far; the archive position only moves forward inside a member.
      int64_t used = archive_filter_bytes(ar_, 0) - data_start_;
      if (used <= 0 || total_ / kMaxExpansion > static_cast<uint64_t>(used))
        return AppError("Cannot read zip member " + name_ + ": damaged data (expands more than " +
                        std::to_string(kMaxExpansion) + " times)");
    }
    return std::string_view(static_cast<const char*>(buf), size);
  }
}

Result<size_t> ZipStream::read(char* buf, size_t n) {
  if (n == 0) return size_t{0};
  if (pending_.empty()) {
    auto chunk = next();
    TAVLIN_RETURN_IF_ERROR(chunk);
    pending_ = *chunk;
    if (pending_.empty()) return size_t{0};
  }
  size_t k = std::min(n, pending_.size());
  std::memcpy(buf, pending_.data(), k);
  pending_.remove_prefix(k);
  return k;
}

Result<archive*> ZipArchive::open_handle() const {
  HandleCloser h{archive_read_new()};
  if (!h.a) return AppError("Out of memory opening zip archive");
  archive_read_support_format_zip_seekable(h.a);
  int r = bytes_ ? archive_read_open_memory(h.a, bytes_->data(), bytes_->size())
                 : archive_read_open_filename(h.a, path_.c_str(), kBlockSize);
  if (r != ARCHIVE_OK) return AppError(archive_message(h.a, "Not a zip archive"));
  return h.release();
}

Status ZipArchive::list_members() {
  auto h = open_handle();
  TAVLIN_RETURN_IF_ERROR(h);
  HandleCloser c{*h};
  archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(c.a, &e);
    if (r == ARCHIVE_EOF) return ok_status();
    if (r < ARCHIVE_WARN) return AppError(archive_message(c.a, "Damaged zip archive"));
    ZipMember m;
    m.name = entry_name(e);
    m.size = archive_entry_size_is_set(e) && archive_entry_size(e) > 0
                 ? static_cast<uint64_t>(archive_entry_size(e))
                 : 0;
    m.encrypted = archive_entry_is_encrypted(e) != 0;
    members_.push_back(std::move(m));
  }
}

Result<ZipArchive> ZipArchive::open(const std::string& path) {
  ZipArchive z;
  z.path_ = path;
  auto st = z.list_members();
  TAVLIN_RETURN_IF_ERROR(st);
  return z;
}

Result<ZipArchive> ZipArchive::open_memory(std::string bytes) {
  ZipArchive z;
  z.bytes_ = std::make_shared<const std::string>(std::move(bytes));
  auto st = z.list_members();
  TAVLIN_RETURN_IF_ERROR(st);
  return z;
}

const ZipMember* ZipArchive::find(std::string_view name) const {
  for (const auto& m : members_)
    if (m.name == name) return &m;
  return nullptr;
}

Result<std::unique_ptr<ZipStream>> ZipArchive::stream(std::string_view name, uint64_t max_bytes) const {
  const ZipMember* m = find(name);
  if (!m) return AppError("Zip member not found: " + std::string(name));
  if (m->encrypted) return AppError("Zip member is encrypted: " + m->name);
  uint64_t cap = std::min(max_bytes, budget::max_bytes());
  if (m->size > cap) return AppError("Zip member " + m->name + " is too large to read");

  auto h = open_handle();
  TAVLIN_RETURN_IF_ERROR(h);
  std::unique_ptr<ZipStream> s(new ZipStream());
  s->ar_ = *h;
  s->source_ = bytes_;
  s->name_ = m->name;
  s->declared_ = m->size;
  s->cap_ = cap;
  // The first entry of this name, the same one find() reported.
  archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(s->ar_, &e);
    if (r == ARCHIVE_EOF) return AppError("Zip member not found: " + m->name);
    if (r < ARCHIVE_WARN) return AppError(archive_message(s->ar_, "Damaged zip archive"));
    if (entry_name(e) == m->name) break;
  }
  if (archive_entry_is_encrypted(e)) return AppError("Zip member is encrypted: " + m->name);
  s->data_start_ = archive_filter_bytes(s->ar_, 0);
  return s;
}

bool ZipArchive::read_at(uint64_t offset, size_t n, std::string& out) const {
  if (bytes_) {
    if (offset > bytes_->size() || n > bytes_->size() - offset) return false;
    out.assign(*bytes_, static_cast<size_t>(offset), n);
    return true;
  }
  FdCloser f{::open(path_.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return false;
  size_buffer(out, n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(f.fd, out.data() + got, n - got, static_cast<off_t>(offset + got));
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

std::optional<PlainDeflated> locate_plain_deflated(const ArchiveReadAt& read_at, uint64_t file_size,
                                                   std::string_view name) {
  if (file_size < 22) return std::nullopt;
  // The end record, whose comment must reach the end of the file exactly.
  const uint64_t tail_size = std::min<uint64_t>(file_size, 22 + 0xFFFF);
  std::string tail;
  if (!read_at(file_size - tail_size, static_cast<size_t>(tail_size), tail)) return std::nullopt;
  size_t eocd = std::string::npos;
  for (size_t at = tail.size() - 22 + 1; at-- > 0;) {
    if (le32_at(tail, at) == 0x06054b50 && at + 22 + le16_at(tail, at + 20) == tail.size()) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string::npos) return std::nullopt;
  const uint64_t eocd_at = file_size - tail_size + eocd;
  const uint32_t entries = le16_at(tail, eocd + 10);
  const uint64_t cd_size = le32_at(tail, eocd + 12), cd_at = le32_at(tail, eocd + 16);
  if (le16_at(tail, eocd + 4) != 0 || le16_at(tail, eocd + 6) != 0 || entries != le16_at(tail, eocd + 8) ||
      entries == 0xFFFF || cd_at == 0xFFFFFFFF || cd_at + cd_size != eocd_at || cd_size > (uint64_t{64} << 20))
    return std::nullopt;
  std::string cd;
  if (!read_at(cd_at, static_cast<size_t>(cd_size), cd)) return std::nullopt;

  PlainDeflated d;
  d.entries = entries;
  int found = 0;
  uint32_t flags = 0, method = 0;
  uint64_t local_at = 0;
  size_t pos = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    if (pos + 46 > cd.size() || le32_at(cd, pos) != 0x02014b50) return std::nullopt;
    const size_t name_len = le16_at(cd, pos + 28), extra_len = le16_at(cd, pos + 30),
                 comment_len = le16_at(cd, pos + 32);
    if (pos + 46 + name_len + extra_len + comment_len > cd.size()) return std::nullopt;
    if (std::string_view(cd).substr(pos + 46, name_len) == name) {
      ++found;
      flags = le16_at(cd, pos + 8);
      method = le16_at(cd, pos + 10);
      d.crc = le32_at(cd, pos + 16);
      d.compressed = le32_at(cd, pos + 20);
      d.size = le32_at(cd, pos + 24);
      local_at = le32_at(cd, pos + 42);
    }
    pos += 46 + name_len + extra_len + comment_len;
  }
  if (pos != cd.size() || found != 1) return std::nullopt;
  // Not encrypted, no data descriptor after the data, deflated.
  if ((flags & 0x49) != 0 || method != 8 || d.compressed == 0xFFFFFFFF || d.size == 0xFFFFFFFF ||
      local_at == 0xFFFFFFFF)
    return std::nullopt;

  std::string local;
  if (local_at + 30 > cd_at || !read_at(local_at, 30, local) || le32_at(local, 0) != 0x04034b50 ||
      le16_at(local, 6) != flags || le16_at(local, 8) != method || le32_at(local, 14) != d.crc ||
      le32_at(local, 18) != d.compressed || le32_at(local, 22) != d.size)
    return std::nullopt;
  const uint64_t local_name_len = le16_at(local, 26), local_extra_len = le16_at(local, 28);
  std::string local_name;
  if (local_at + 30 + local_name_len > cd_at ||
      !read_at(local_at + 30, static_cast<size_t>(local_name_len), local_name) || local_name != name)
    return std::nullopt;
  d.data_offset = local_at + 30 + local_name_len + local_extra_len;
  if (d.data_offset > cd_at || d.compressed > cd_at - d.data_offset) return std::nullopt;
  return d;
}

Result<std::string> ZipArchive::read_whole(std::string_view name, uint64_t max_bytes, const Inspect& inspect) const {
  // The one entry of that name in the central directory, when the archive is
  // plain (no Zip64, no spanning) and it is a deflated, unencrypted member
  // whose local header agrees; else nullopt and the general path.
  auto locate = [&]() -> std::optional<PlainDeflated> {
    const ZipMember* m = find(name);
    if (!m || m->encrypted) return std::nullopt;
    uint64_t file_size = 0;
    if (bytes_) {
      file_size = bytes_->size();
    } else {
      struct stat st {};
      if (::stat(path_.c_str(), &st) != 0 || st.st_size < 0) return std::nullopt;
      file_size = static_cast<uint64_t>(st.st_size);
    }
    auto found = locate_plain_deflated(
        [this](uint64_t at, size_t n, std::string& out) { return read_at(at, n, out); }, file_size, name);
    // The central directory must agree with the members listed when the archive was opened.
    if (!found || found->entries != members_.size() || found->size != m->size) return std::nullopt;
    return found;
  };
  auto member = locate();
  // Deflate gives at most 1032 bytes for one: a size past that is damage,
  // left to the general path to report.
  if (!member || member->size > std::min(max_bytes, budget::max_bytes()) ||
      member->size / 1032 > member->compressed)
    return read_inspected(name, max_bytes, inspect);
  std::string data;
  if (!read_at(member->data_offset, static_cast<size_t>(member->compressed), data))
    return read_inspected(name, max_bytes, inspect);
  const size_t size = static_cast<size_t>(member->size);
  std::string out;
  reserve_buffer(out, size);
  auto inflater = std::make_unique<inflate_state>();
  isal_inflate_init(inflater.get());
  inflater->crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, with the zip CRC-32 kept
  inflater->next_in = reinterpret_cast<uint8_t*>(data.data());
  inflater->avail_in = static_cast<uint32_t>(data.size());
  // Small steps first, so that bytes that cannot be what the caller reads
  // are refused before much is inflated; the buffer grows with the steps.
  size_t step = kFirstStep;
  bool damaged = false;
  while (inflater->block_state != ISAL_BLOCK_FINISH) {
    const size_t at = out.size();
    const size_t grow = std::min(step, size - at);
    out.resize(at + grow);  // within the reserve: no copy
    inflater->next_out = reinterpret_cast<uint8_t*>(out.data() + at);
    inflater->avail_out = static_cast<uint32_t>(grow);
    const uint32_t in_before = inflater->avail_in;
    if (isal_inflate(inflater.get()) != ISAL_DECOMP_OK) {
      damaged = true;
      break;
    }
    const size_t got = grow - inflater->avail_out;
    out.resize(at + got);
    if (got == 0 && inflater->avail_in == in_before && inflater->block_state != ISAL_BLOCK_FINISH) {
      damaged = true;  // stuck: output full or input used up
      break;
    }
    if (inspect && got) {
      if (auto s = inspect(out); !s) return std::move(s).error();
    }
    step = std::min(step * 2, kMaxStep);
  }
  if (damaged || inflater->avail_in != 0 || out.size() != size || inflater->crc != member->crc) {
    out = std::string();
    return read_inspected(name, max_bytes, inspect);
  }
  return out;
}

Result<std::string> ZipArchive::read(std::string_view name, uint64_t max_bytes) const {
  return read_inspected(name, max_bytes, {});
}

Result<std::string> ZipArchive::read_inspected(std::string_view name, uint64_t max_bytes,
                                               const Inspect& inspect) const {
  auto s = stream(name, max_bytes);
  TAVLIN_RETURN_IF_ERROR(s);
  std::string out;
  // The declared size may lie (the stream refuses it later); reserve only what a small member needs.
  out.reserve(std::min<uint64_t>((*s)->declared_, kExpansionFloor));
  size_t inspect_at = kFirstStep;
  for (;;) {
    auto chunk = (*s)->next();
    TAVLIN_RETURN_IF_ERROR(chunk);
    if (chunk->empty()) break;
    out.append(chunk->data(), chunk->size());
    if (inspect && out.size() >= inspect_at) {
      if (auto ok = inspect(out); !ok) return std::move(ok).error();
      inspect_at = out.size() + std::min(out.size(), kMaxStep);
    }
  }
  if (inspect) {
    if (auto ok = inspect(out); !ok) return std::move(ok).error();
  }
  return out;
}

}  // namespace tavlin::formats
