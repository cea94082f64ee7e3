#include "file_io/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "paths/fs_gate.h"
#include "paths/output_names.h"
#include "paths/path_parts.h"

namespace tavlin::file_io {

namespace {

constexpr size_t kBufSize = size_t{1} << 18;
// Written bytes are handed to the disk every so often while writing goes on,
// so that the sync at the end finds little left to do.
constexpr uint64_t kWritebackBytes = uint64_t{8} << 20;

std::string random_suffix() {
  static uint64_t counter = 0;
  uint64_t r = 0;
  if (getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
    r = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(time(nullptr));
  r ^= ++counter * 0x9E3779B97F4A7C15ull;
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < paths::kTempDigits; ++i) s.push_back(hex[(r >> (4 * i)) & 0xF]);
  return s;
}

// A save killed half-way leaves its temporary behind. Those of ours older than
// an hour go with the next save into the folder (a save still writing keeps
// its temporary's time fresh). Only regular files: a link or a folder of that
// name is not ours. A file that cannot be removed stays.
void remove_stale_temps(const std::string& dir) {
  constexpr time_t kStaleSeconds = 3600;
  auto names = paths::sys::list_dir(dir);
  if (!names) return;
  const time_t cutoff = time(nullptr) - kStaleSeconds;
  for (const std::string& name : *names) {
    if (!paths::is_own_temp_name(name)) continue;
    const std::string path = paths::join(dir, name);
    struct ::stat st;
    if (paths::sys::lstat_path(path, st) != 0 || !S_ISREG(st.st_mode) || st.st_mtime >= cutoff) continue;
    (void)paths::sys::unlink_path(path);
  }
}

}  // namespace

Result<std::unique_ptr<OutputFile>> OutputFile::create(std::string target) {
  if (!paths::file_name(target)) return AppError(paths::sys::error_text(EISDIR));
  auto folder = paths::parent(target);
  std::string dir = folder && !folder->empty() ? *folder : ".";
  std::unique_ptr<OutputFile> out(new OutputFile());
  out->target_ = std::move(target);
  remove_stale_temps(dir);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = paths::join(dir, std::string(paths::kTempPrefix) + random_suffix() +
                                            std::string(paths::kTempSuffix));
    int fd = paths::sys::open_path(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      out->fd_ = fd;
      out->temp_ = std::move(temp);
      out->buf_.reserve(kBufSize);
      return out;
    }
    if (errno != EEXIST) return AppError(paths::sys::error_text(errno));
  }
  return AppError(paths::sys::error_text(EEXIST));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) paths::sys::unlink_path(temp_);
}

Status OutputFile::fail(int err) {
  if (!error_) error_ = std::make_unique<AppError>(paths::sys::error_text(err));
  return *error_;
}

Status OutputFile::write_fd(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
    flushed_ += static_cast<uint64_t>(n);
  }
  if (flushed_ - written_back_ >= kWritebackBytes) {
    // Only a start: its errors show again at the sync, which is checked.
    ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(flushed_ - written_back_),
                      SYNC_FILE_RANGE_WRITE);
    written_back_ = flushed_;
  }
  return ok_status();
}

Status OutputFile::flush() {
  if (buf_.empty()) return ok_status();
  Status st = write_fd(buf_);
  buf_.clear();
  return st;
}

Status OutputFile::write(std::string_view bytes) {
  if (error_) return *error_;
  if (fd_ < 0) return fail(EBADF);
  if (buf_.size() + bytes.size() <= kBufSize) {
    buf_.append(bytes);
    return ok_status();
  }
  if (Status st = flush(); !st.ok()) return st;
  if (bytes.size() >= kBufSize) return write_fd(bytes);
  buf_.append(bytes);
  return ok_status();
}

Status OutputFile::write_at(uint64_t offset, std::string_view bytes) {
  if (error_) return *error_;
  if (fd_ < 0) return fail(EBADF);
  if (offset > size() || bytes.size() > size() - offset) return fail(EINVAL);
  if (offset >= flushed_) {
    std::memcpy(buf_.data() + (offset - flushed_), bytes.data(), bytes.size());
    return ok_status();
  }
  if (Status st = flush(); !st.ok()) return st;
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) return fail(EIO);
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return ok_status();
}

Result<std::string> OutputFile::commit() {
  if (error_) return *error_;
  if (fd_ < 0 || committed_) return AppError(paths::sys::error_text(EBADF));
  if (Status st = flush(); !st.ok()) return st.error();
  // Write-back errors (a full disk, a lost network share) often show only here.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    Status st = fail(errno);
    return st.error();
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    Status st = fail(errno);
    return st.error();
  }
  std::string name = target_;
  uint32_t n = 0;
  while (true) {
    if (paths::sys::rename_no_replace(temp_, name) == 0) break;
    if (errno != EEXIST) {
      naming_failed_ = true;
      Status st = fail(errno);
      return st.error();
    }
    // Taken since the caller chose it: the next name nothing has.
    do {
      if (++n == 0) {
        naming_failed_ = true;
        Status st = fail(EEXIST);
        return st.error();
      }
      name = paths::numbered_variant(target_, n);
    } while (paths::name_taken(name));
  }
  committed_ = true;
  // The new name is only durable once the folder's entries are on disk; a
  // save that cannot be made durable is a failed save and leaves nothing.
  auto folder = paths::parent(name);
  if (paths::sys::sync_dir(folder && !folder->empty() ? *folder : ".") != 0) {
    int err = errno;
    paths::sys::unlink_path(name);
    Status st = fail(err);
    return st.error();
  }
  return name;
}

}  // namespace tavlin::file_io
