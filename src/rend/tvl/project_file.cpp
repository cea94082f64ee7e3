/*
 * Writes a table, its settings and a manifest into one zip archive, and reads the table and
 * settings back. Saving streams the Parquet bytes through a deflater into an open zip member, adds
 * the two JSON members, finishes the zip and then commits the output file, in that order. Opening
 * checks the manifest first, then decodes the table, then parses the settings, and the first
 * failure ends the call with its own message. Both directions use the same fixed member names.
 */
#include "tvl/project_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "base/budget.h"
#include "base/text.h"
#include "file_io/output_file.h"
#include "formats/parallel_deflate.h"
#include "formats/parquet_prefix.h"
#include "formats/zip_reader.h"
#include "formats/zip_writer.h"

namespace tavlin::tvl {

namespace {

constexpr int kMaxJsonDepth = 512;

// The project's pretty JSON: two-space indent, stored member order, no final newline.
std::string pretty(const JsonValue& v) { return v.dump(2, ' ', false, JsonValue::error_handler_t::replace); }

// Parses member text as JSON; nesting deeper than kMaxJsonDepth or a leading
// byte-order mark counts as invalid.
std::optional<JsonValue> parse_member_json(const std::string& text) {
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) return std::nullopt;
  try {
    // Returning true keeps every parsed value. Throwing is what stops the parse at the depth
    // limit, and the catch below turns that and a syntax error alike into nullopt, so callers see
    // only valid or invalid.
    return JsonValue::parse(text, [](int depth, JsonValue::parse_event_t, JsonValue&) {
      if (depth > kMaxJsonDepth) throw std::out_of_range("nested too deeply");
      return true;
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Reads a member whole as UTF-8 text.
Result<std::string> read_text_member(const formats::ZipArchive& zip, std::string_view name) {
  auto bytes = zip.read(name, budget::max_bytes());
  TAVLIN_RETURN_IF_ERROR(bytes);
  // Checked before the text is handed back, so the JSON parsing in open_tvl works on valid UTF-8
  // and bad bytes get their own message.
  if (!text::is_valid_utf8(bytes.value())) return AppError("stream did not contain valid UTF-8");
  return std::move(bytes).value();
}

}  // namespace

// Formats the whole seconds with strftime, then adds the fraction and a fixed offset. Zero seconds
// with 500000000 nanoseconds gives "1970-01-01T00:00:00.500+00:00". nanos must stay below
// 1000000000 to fit nine digits.
std::string rfc3339_utc(int64_t seconds, uint32_t nanos) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string s(buf, n);
  if (nanos) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09u", nanos);
    // The shortest of 3, 6 or 9 digits that loses nothing: 250000 ns is not a whole number of
    // milliseconds but is one of microseconds, so ".000250000" is cut to ".000250"; 1500 ns keeps
    // all nine digits. The 1 added below is for the point.
    size_t digits = nanos % 1000000 == 0 ? 3 : nanos % 1000 == 0 ? 6 : 9;
    s.append(frac, 1 + digits);
  }
  s += "+00:00";
  return s;
}

// Of these fields open_tvl tests only "format". It finds the members by fixed names, so changing
// "data_file" or "settings_file" here does not redirect it; save_tvl and open_tvl must change
// along with them.
JsonValue make_manifest(std::string created_at, std::string_view app_version, const JsonValue& source) {
  JsonValue m = JsonValue::object();
  m["format"] = "tavlin-project";
  m["extension"] = "tvl";
  m["version"] = 1;
  m["data_file"] = "raw_data.parquet";
  m["settings_file"] = "settings.json";
  m["created_at"] = std::move(created_at);
  m["app_version"] = std::string(app_version);
  m["source"] = source;
  return m;
}

Result<std::string> save_tvl(const std::string& path, const Table& table, const JsonValue& settings,
                             const JsonValue& source, std::string_view app_version) {
  auto out = file_io::OutputFile::create(path);
  if (!out) return std::move(out).error().context("Cannot create: " + path);
  file_io::OutputFile& file = *out.value();
  formats::ZipWriter zip(file, std::time(nullptr));

  // Refused before any member is begun; returning here skips the commit.
  if (table.columns.empty()) return AppError("Failed to build Arrow RecordBatch");
  // The Parquet bytes are deflated on several threads as they are produced,
  // and the pieces go straight into the member: the file is never held whole.
  if (auto s = zip.begin_member("raw_data.parquet"); !s) return std::move(s).error();
  {
    // The deflater hands over compressed pieces with a checksum and a count, and the status
    // returned here goes back to it, so a write failure can surface through the calls below.
    formats::DeflateStream parquet(Z_DEFAULT_COMPRESSION, [&zip](std::string_view piece, uint32_t crc, uint64_t n) {
      return zip.write_deflated(piece, crc, n);
    });
    if (auto s = table_to_parquet(table, parquet); !s) return std::move(s).error();
    // Must come before end_member, so that whatever the deflater still holds reaches the member
    // before it is closed.
    if (auto s = parquet.finish(); !s) return std::move(s).error();
  }
  if (auto s = zip.end_member(); !s) return std::move(s).error();
  if (auto s = zip.add_member("settings.json", pretty(settings)); !s) return std::move(s).error();

  // The clock is read after the table and settings are written, so created_at marks the end of a
  // long save rather than its start.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  JsonValue manifest = make_manifest(rfc3339_utc(now.tv_sec, static_cast<uint32_t>(now.tv_nsec)), app_version, source);
  if (auto s = zip.add_member("manifest.json", pretty(manifest)); !s) return std::move(s).error();
  if (auto s = zip.finish(); !s) return std::move(s).error();
  auto done = file.commit();
  // A name the system refuses (too long, a NUL byte) fails as creation does.
  if (!done && file.naming_failed()) return std::move(done).error().context("Cannot create: " + path);
  // The path comes from the commit and can differ from the one asked for when that name was taken.
  return done;
}

Result<Project> open_tvl(const std::string& path) {
  // c_str() ends at the first NUL, so without this test a name such as "a", NUL, "b" would open
  // the file "a".
  if (path.find('\0') != std::string::npos) return AppError("Cannot open: " + path);
  // This descriptor is only a probe. It separates a file that cannot be opened from one that opens
  // but is not a zip; the archive then opens the path itself.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return AppError("Cannot open: " + path);
  ::close(fd);
  auto opened = formats::ZipArchive::open(path);
  if (!opened) return std::move(opened).error().context("Not a valid .tvl file (ZIP open failed)");
  const formats::ZipArchive& zip = opened.value();

  if (!zip.find("manifest.json")) return AppError("Missing manifest.json in .tvl file");
  auto manifest_text = read_text_member(zip, "manifest.json");
  TAVLIN_RETURN_IF_ERROR(manifest_text);
  auto manifest = parse_member_json(manifest_text.value());
  if (!manifest) return AppError("manifest.json is not valid JSON");
  const JsonValue& m = *manifest;
  // A manifest that is valid JSON but not an object gets end() here, so find is not called on it.
  // The next test checks is_string before get_ref for a like reason: only a string can be
  // compared.
  auto fmt = m.is_object() ? m.find("format") : m.end();
  if (!m.is_object() || fmt == m.end() || !fmt->is_string() || fmt->get_ref<const std::string&>() != "tavlin-project")
    return AppError("Not a valid TavLin project: format field mismatch in manifest.json");

  const formats::ZipMember* member = zip.find("raw_data.parquet");
  if (!member) return AppError("Missing raw_data.parquet in .tvl file");
  // A member that inflates far past its content is refused as soon as its
  // bytes cannot be a Parquet file of the declared size.
  formats::parquet::PrefixCheck shape(member->size);
  // The callback sees the bytes inflated so far, and an error status from it ends the read. The
  // two refusals carry different context: one for a file too large to read, one for data that is
  // not Parquet.
  auto data = zip.read_whole("raw_data.parquet", budget::max_bytes(), [&shape](std::string_view so_far) -> Status {
    using Verdict = formats::parquet::PrefixCheck::Verdict;
    switch (shape.check(so_far)) {
      case Verdict::Possible: return ok_status();
      case Verdict::TooLarge: return AppError(shape.why()).context("Failed to build Parquet reader");
      case Verdict::NotParquet: break;
    }
    return AppError(shape.why()).context("Failed to open Parquet data");
  });
  TAVLIN_RETURN_IF_ERROR(data);
  auto table = parquet_to_table(std::move(data).value());
  TAVLIN_RETURN_IF_ERROR(table);

  // Looked up only after the table is decoded, so a file with both a bad table and no settings
  // reports the table.
  if (!zip.find("settings.json")) return AppError("Missing settings.json in .tvl file");
  auto settings_text = read_text_member(zip, "settings.json");
  TAVLIN_RETURN_IF_ERROR(settings_text);
  // Any JSON value is accepted as settings, not just an object.
  auto settings = parse_member_json(settings_text.value());
  if (!settings) return AppError("settings.json is not valid JSON");
  return Project{std::move(table).value(), std::move(*settings)};
}

}  // namespace tavlin::tvl
