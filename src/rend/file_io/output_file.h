#pragma once
// OutputFile: how every output file is created. The bytes go to a temporary
// file in the target's folder; commit() syncs it and gives it its name without
// ever replacing an existing file (rename with RENAME_NOREPLACE). When another
// program takes the name in the meantime, the file gets the next free numbered
// name instead (report_1.csv -> report_1_1.csv). An OutputFile that is not
// committed removes its temporary file: a failed save leaves nothing behind.
// A save killed outright cannot; create() removes such temporaries of ours
// (regular files, older than an hour) from the folder it writes into.
//
//   auto out = OutputFile::create(path);        // error: the system's text
//   out.value()->write(bytes) ...;              // or hand it to a writer as a ByteSink
//   Result<std::string> final_path = out.value()->commit();
#include <memory>
#include <string>
#include <vector>

#include "base/app_error.h"
#include "formats/byte_sink.h"

namespace tavlin::file_io {

class OutputFile final : public formats::ByteSink {
 public:
  // Creates the temporary file (mode 0666 before the umask). Fails with the
  // system's error text, for instance when the folder does not exist.
  static Result<std::unique_ptr<OutputFile>> create(std::string target);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Failures carry the system's error text; after one, every call fails.
  Status write(std::string_view bytes) override;
  Status write_at(uint64_t offset, std::string_view bytes) override;
  uint64_t size() const override { return flushed_ + buf_.size(); }

  // Writes what is buffered, syncs, closes and names the file, then syncs its
  // folder so that the name is on disk too. Returns the path the file now has.
  Result<std::string> commit();

  // After a failed commit: true when the bytes were safely written but the
  // file could not be given its name (a name too long, a NUL in the path).
  bool naming_failed() const { return naming_failed_; }

  const std::string& target() const { return target_; }

 private:
  OutputFile() = default;
  Status flush();
  Status fail(int err);
  Status write_fd(std::string_view bytes);

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  uint64_t flushed_ = 0;
  uint64_t written_back_ = 0;  // bytes whose write-back has been started
  std::string buf_;
  std::unique_ptr<AppError> error_;
  bool committed_ = false;
  bool naming_failed_ = false;
};

}  // namespace tavlin::file_io
