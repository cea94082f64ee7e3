/*
 * Writes a JSON value out as indented text and reads one back, turning failures into error values
 * instead of letting parse exceptions escape. Writing serialises first, then creates, fills and
 * commits the output file. Reading loads the whole file under a size cap, checks its encoding, and
 * only then parses it under a nesting cap. The non-failing reader wraps the same path and folds
 * its error into a JSON object.
 */
#include "file_io/set_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/text.h"
#include "file_io/output_file.h"
#include "paths/fs_gate.h"

namespace tavlin::file_io {

std::string pretty_json(const JsonValue& value) {
  // The replace handler turns invalid UTF-8 in strings into U+FFFD, where the strict one would
  // throw.
  return value.dump(2, ' ', false, JsonValue::error_handler_t::replace);
}

Result<std::string> write_filter_file(const std::string& path, const JsonValue& value) {
  std::string bytes = pretty_json(value);
  auto out = OutputFile::create(path);
  TAVLIN_RETURN_IF_ERROR(out);
  if (Status st = out.value()->write(bytes); !st.ok()) return std::move(st).error();
  return out.value()->commit();
}

namespace {

// A type of its own, caught ahead of std::exception, so its message skips json_error_description.
class TooDeep : public std::runtime_error {
 public:
  TooDeep() : std::runtime_error("nesting deeper than " + std::to_string(kMaxSetFileDepth) + " levels") {}
};

// The file's bytes, or the reason they cannot be had.
Result<std::string> read_whole(const std::string& path) {
  // Non-blocking, so that a pipe named like a set cannot stall the request.
  int fd = paths::sys::open_path(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return AppError(paths::sys::error_text(errno));
  struct ::stat st;
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return AppError(paths::sys::error_text(err));
  }
  // Opened non-blocking, a pipe without a writer would read as an empty file, so anything but a
  // regular file is refused here.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return AppError(S_ISDIR(st.st_mode) ? paths::sys::error_text(EISDIR) : std::string("not a regular file"));
  }
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return AppError(paths::sys::error_text(err));
    }
    if (n == 0) break;
    // Counts bytes actually read, so a file growing meanwhile is still capped; exactly 64 MiB
    // passes.
    if (data.size() + static_cast<size_t>(n) > kMaxSetFileBytes) {
      ::close(fd);
      return AppError("file larger than 64 MiB");
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace

Result<JsonValue> read_set_file(const std::string& path) {
  auto bytes = read_whole(path);
  TAVLIN_RETURN_IF_ERROR(bytes);
  const std::string& text = bytes.value();
  if (!text::is_valid_utf8(text)) return AppError("stream did not contain valid UTF-8");
  // A byte-order mark is a character, not white space: the JSON reader would skip it.
  if (text.starts_with("\xEF\xBB\xBF"))
    return AppError("parse error at line 1, column 1: syntax error while parsing value - unexpected byte-order mark");
  try {
    return JsonValue::parse(text, [](int depth, JsonValue::parse_event_t, JsonValue&) {
      if (depth > kMaxSetFileDepth) throw TooDeep();
      return true;
    });
  } catch (const TooDeep& e) {
    return AppError(e.what());
  } catch (const std::exception& e) {
    return AppError(text::to_valid_utf8(json_error_description(e)));
  }
}

JsonValue read_filter_file(const std::string& path) {
  auto value = read_set_file(path);
  if (value.ok()) return std::move(value).value();
  JsonValue e = JsonValue::object();
  e["error"] = text::to_valid_utf8(value.error().message());
  return e;
}

}  // namespace tavlin::file_io
