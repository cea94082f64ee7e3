#include "formats/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>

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

Result<std::string> ZipArchive::read(std::string_view name, uint64_t max_bytes) const {
  auto s = stream(name, max_bytes);
  TAVLIN_RETURN_IF_ERROR(s);
  std::string out;
  // The declared size may lie (the stream refuses it later); reserve only what a small member needs.
  out.reserve(std::min<uint64_t>((*s)->declared_, kExpansionFloor));
  for (;;) {
    auto chunk = (*s)->next();
    TAVLIN_RETURN_IF_ERROR(chunk);
    if (chunk->empty()) break;
    out.append(chunk->data(), chunk->size());
  }
  return out;
}

}  // namespace tavlin::formats
