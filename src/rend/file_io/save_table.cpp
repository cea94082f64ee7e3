/*
 * Saves a table to a path in the format its extension selects: an output file is created, a writer
 * fills it, and a commit gives it its name. A failure while writing returns early, and destroying
 * the uncommitted output removes its temporary file. The returned path can differ from the
 * requested one, because a name already taken gets a numbered variant.
 */
#include "file_io/save_table.h"

#include "file_io/delimited_writer.h"
#include "file_io/output_file.h"
#include "file_io/xlsx_writer.h"
#include "paths/path_parts.h"

namespace tavlin::table {

namespace {

AppError cannot_create(AppError cause, const std::string& path) {
  return std::move(cause).context("Cannot create file: " + paths::path_text_lossy(path));
}

Result<std::unique_ptr<file_io::OutputFile>> create_output(const std::string& path) {
  auto out = file_io::OutputFile::create(path);
  if (!out.ok()) return cannot_create(std::move(out).error(), path);
  return out;
}

// Giving the written file its name is the last step of creating it: a refused
// name fails as the creation does.
Result<std::string> commit_output(file_io::OutputFile& out, const std::string& path) {
  auto done = out.commit();
  // Write and sync errors pass through without the creation context; only a refused name gets it.
  if (!done.ok() && out.naming_failed()) return cannot_create(std::move(done).error(), path);
  return done;
}

Result<std::string> save_delimited(const Table& table, const std::string& path, char delimiter) {
  auto out = create_output(path);
  TAVLIN_RETURN_IF_ERROR(out);
  if (Status st = file_io::write_delimited(table, delimiter, *out.value()); !st.ok()) return std::move(st).error();
  return commit_output(*out.value(), path);
}

}  // namespace

Result<std::string> save_xlsx(const Table& table, const std::string& path, bool macro_enabled) {
  // Checked before the output exists, so a table over the limits leaves the folder untouched.
  if (Status st = file_io::check_xlsx_limits(table); !st.ok()) return std::move(st).error();
  auto out = create_output(path);
  TAVLIN_RETURN_IF_ERROR(out);
  file_io::XlsxOptions options;
  options.macro_enabled = macro_enabled;
  if (Status st = file_io::write_xlsx(table, *out.value(), options); !st.ok()) return std::move(st).error();
  return commit_output(*out.value(), path);
}

Result<std::string> save_table(const Table& table, const std::string& path) {
  std::string ext = paths::extension_lower(path);
  if (ext == "csv") return save_delimited(table, path, ',');
  if (ext == "tsv" || ext == "txt") return save_delimited(table, path, '\t');
  // For "xlsm" the comparison passes true as macro_enabled; "xlsx" passes false.
  if (ext == "xlsx" || ext == "xlsm") return save_xlsx(table, path, ext == "xlsm");
  return AppError("Unsupported file type for saving: ." + ext);
}

}  // namespace tavlin::table
