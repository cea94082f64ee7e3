/*
 * Wraps path-based system calls behind a shared check that fails with EINVAL before the kernel
 * sees a path with an embedded NUL. Most wrappers then pass the call straight on; creating nested
 * folders, renaming without replacement and syncing a folder add steps of their own. Those steps
 * save or rewrite errno where a later call could overwrite it, since callers read the cause from
 * there.
 */
#include "paths/fs_gate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tavlin::paths::sys {

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

namespace {

// Sets errno and answers true when the path must not reach the kernel.
bool refused(const std::string& path) {
  if (!has_nul(path)) return false;
  errno = EINVAL;
  return true;
}

}  // namespace

int open_path(const std::string& path, int flags, mode_t mode) {
  if (refused(path)) return -1;
  int fd;
  // A signal can interrupt open before it completes, so the call is repeated until it gives a real
  // answer.
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int stat_path(const std::string& path, struct ::stat& st) {
  if (refused(path)) return -1;
  return ::stat(path.c_str(), &st);
}

int lstat_path(const std::string& path, struct ::stat& st) {
  if (refused(path)) return -1;
  return ::lstat(path.c_str(), &st);
}

int statx_path(const std::string& path, unsigned mask, struct ::statx& st) {
  if (refused(path)) return -1;
  return ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &st);
}

int make_dir(const std::string& path, mode_t mode) {
  if (refused(path)) return -1;
  return ::mkdir(path.c_str(), mode);
}

int make_dirs(const std::string& path, mode_t mode) {
  if (refused(path)) return -1;
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Create each prefix that ends before a separator, then the whole path.
  for (size_t i = 1; i <= path.size(); ++i) {
    // For a//b this makes a and then a//b; the next test skips the empty piece between separators,
    // the leading slash and a trailing one.
    if (i < path.size() && path[i] != '/') continue;
    if (path[i - 1] == '/') continue;
    std::string prefix = path.substr(0, i);
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    int err = errno;
    struct ::stat st;
    // Creating first and checking afterwards tolerates another process making the same folder
    // meanwhile. stat follows links, so a link to a folder is accepted.
    if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // A name held by something other than a folder is reported as ENOTDIR. err is used because
    // stat may have changed errno.
    errno = err == EEXIST ? ENOTDIR : err;
    return -1;
  }
  return 0;
}

int unlink_path(const std::string& path) {
  if (refused(path)) return -1;
  return ::unlink(path.c_str());
}

int rename_no_replace(const std::string& from, const std::string& to) {
  if (refused(from) || refused(to)) return -1;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these errors suggest that the flag is unsupported; others, EEXIST included, are final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // A hard link is created only when the name is free, as atomic as the rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return -1;
  // These errors lead on to the last resort because a hard link can't be made here; anything else
  // is a real failure.
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return -1;
  struct ::stat st;
  // lstat also notices a dangling link at the target, which rename would replace.
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

int sync_dir(const std::string& path) {
  // An empty path stands for the current folder, which is what parent gives for a bare file name.
  int fd = open_path(path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -1;
  int rc = ::fsync(fd);
  // Saved at once because close may change errno.
  int err = errno;
  ::close(fd);
  if (rc != 0 && err != EINVAL && err != EROFS) {
    errno = err;
    return -1;
  }
  return 0;
}

std::optional<std::vector<std::string>> list_dir(const std::string& path) {
  if (refused(path)) return std::nullopt;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    struct dirent* e = ::readdir(dir);
    if (!e) break;
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Copied, since the entry's buffer may be reused by the next readdir.
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string error_text(int err) {
  // Returns null for a number it doesn't know, which the numbered text below covers.
  const char* d = ::strerrordesc_np(err);
  if (d) return d;
  return "Unknown error " + std::to_string(err);
}

}  // namespace tavlin::paths::sys
