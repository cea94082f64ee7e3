#pragma once
// The one gate for file-system calls made with a path. A path holding a NUL
// byte is refused with EINVAL before the call: the kernel would read it only up
// to the NUL and act on another file (keep\0.json would touch keep).
// Every function returns what the system call returns and leaves errno set.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin::paths::sys {

bool has_nul(std::string_view path);

// open(2) with O_CLOEXEC added.
int open_path(const std::string& path, int flags, mode_t mode = 0);
int stat_path(const std::string& path, struct ::stat& st);
int lstat_path(const std::string& path, struct ::stat& st);
// statx(2) following symbolic links.
int statx_path(const std::string& path, unsigned mask, struct ::statx& st);
int make_dir(const std::string& path, mode_t mode);
// Creates the folder and every missing parent; an existing folder is fine.
int make_dirs(const std::string& path, mode_t mode);
// Removes a file or a symbolic link (never a folder; a link's target stays).
int unlink_path(const std::string& path);
// Renames without ever replacing `to`: fails with EEXIST when it exists, also
// under a race. Where the file system lacks RENAME_NOREPLACE, a hard link and an
// unlink do the same; only where neither exists is it a test followed by rename.
int rename_no_replace(const std::string& from, const std::string& to);

// Flushes a folder's entries to disk (fsync of the folder), so that a file
// just created or renamed there survives a power cut. File systems that cannot
// sync a folder (EINVAL, EROFS) count as success.
int sync_dir(const std::string& path);

// The names of a folder's entries in the order the system returns them
// ("." and ".." left out); nothing when the folder cannot be opened.
std::optional<std::vector<std::string>> list_dir(const std::string& path);

// The system's description of an error number, always in English.
std::string error_text(int err);

}  // namespace tavlin::paths::sys
