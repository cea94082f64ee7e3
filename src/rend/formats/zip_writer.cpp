/*
 * Lays out a zip archive front to back through one fixed buffer in front of the sink. begin_member
 * puts out a local header with zeroed CRC and sizes, write or write_deflated adds to the running
 * totals of the last entry, end_member drains zlib and goes back to fill those fields, and finish
 * turns the collected entries into the central directory. Plain bytes enter the buffer through
 * put, while drain_deflate lets zlib write into it directly. Offsets come from position(), the
 * sink's size plus the bytes still buffered, so nothing else may append to the sink meanwhile.
 */
#include "formats/zip_writer.h"

#include <cstring>
#include <new>

namespace tavlin::formats {

namespace {

constexpr size_t kBufSize = size_t{1} << 18;
// 0xFFFFFFFF itself tells readers to look for Zip64 fields: stay below it.
constexpr uint64_t kMax32 = 0xFFFFFFFEu;
constexpr const char* kTooLarge =
    "The archive would reach 4 GiB, more than a zip file without Zip64 can hold.";

// Zip fields are little-endian; shifting gives that order on any host, so 0x04034b50 through put32
// becomes the bytes 50 4B 03 04.
void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool has_non_ascii(std::string_view s) {
  // The loop variable must be unsigned: where char is signed, a byte such as 0xC3 would be
  // negative and never reach 0x80.
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

}  // namespace

ZipWriter::ZipWriter(ByteSink& sink, std::time_t mtime) : sink_(sink), buf_(kBufSize) {
  struct tm t {};
  if (!gmtime_r(&mtime, &t) || t.tm_year < 80) {
    t = {};
    t.tm_year = 80;
    t.tm_mday = 1;
  } else if (t.tm_year > 207) {
    t = {};
    t.tm_year = 207;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
  }
  // DOS time counts seconds in twos: 23:59:58 packs as 23<<11 | 59<<5 | 29 = 0xBF7D. The year has
  // seven bits counted from 1980, so 2107 (127) is the last that fits. tm_mon starts at 0 and DOS
  // months at 1, making 1980-01-01 0x0021.
  dos_time_ = static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  dos_date_ = static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// Only zlib's state is released; bytes still buffered are dropped unless finish has flushed them.
ZipWriter::~ZipWriter() {
  if (z_ready_) deflateEnd(&zs_);
}

// Keeps the first error and returns that one, even when called again with another message.
Status ZipWriter::fail(std::string message) {
  if (!error_) error_ = std::make_unique<AppError>(std::move(message));
  return *error_;
}

Status ZipWriter::flush() {
  if (used_ == 0) return ok_status();
  Status st = sink_.write(std::string_view(buf_.data(), used_));
  used_ = 0;
  if (!st.ok()) {
    if (!error_) error_ = std::make_unique<AppError>(st.error());
    return st;
  }
  return ok_status();
}

Status ZipWriter::put(std::string_view bytes) {
  // Testing the size alone first keeps the sum from wrapping around.
  if (bytes.size() > kMax32 || position() + bytes.size() > kMax32) return fail(kTooLarge);
  while (!bytes.empty()) {
    // drain_deflate can leave the buffer exactly full. Then n is 0, nothing is copied, and the
    // flush below makes room for the next round.
    size_t n = std::min(bytes.size(), buf_.size() - used_);
    std::memcpy(buf_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
    if (used_ == buf_.size()) {
      if (Status st = flush(); !st.ok()) return st;
    }
  }
  return ok_status();
}

Status ZipWriter::begin_member(std::string_view name, Method method, int level) {
  if (error_) return *error_;
  // Misuse is recorded like any other failure, so one call out of order ends the whole archive.
  if (finished_ || in_member_) return fail("zip writer used out of order");
  if (name.size() > 0xFFFF) return fail("Zip member name too long: " + std::string(name.substr(0, 64)));
  // The end record counts members in 16 bits, so the 65,536th is refused.
  if (entries_.size() >= 0xFFFF) return fail("Too many members for a zip archive without Zip64.");
  Entry e;
  e.name = std::string(name);
  e.method = static_cast<uint16_t>(method);
  e.flags = has_non_ascii(name) ? 0x0800 : 0;  // bit 11: the name is UTF-8
  // Taken before the header is put, so it is the header's own first byte; patch_local_header and
  // the central directory both rely on it.
  e.offset = position();
  if (method == Method::Deflate) {
    // A compressor is kept between members and only reset, which saves its allocations. Another
    // level needs a new one, and z_ready_ is cleared at once so that a failed init does not lead
    // the destructor to end it twice.
    if (z_ready_ && z_level_ != level) {
      deflateEnd(&zs_);
      z_ready_ = false;
    }
    if (!z_ready_) {
      zs_ = z_stream{};
      // Negative window bits ask for raw deflate with a 32 KiB window, without the zlib header and
      // checksum that zip members must not have.
      const int rc = deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      if (rc == Z_MEM_ERROR) throw std::bad_alloc();  // answered as any other lack of memory
      if (rc != Z_OK) return fail("Cannot start the deflate compressor.");
      z_ready_ = true;
      z_level_ = level;
    } else if (deflateReset(&zs_) != Z_OK) {
      return fail("Cannot start the deflate compressor.");
    }
  }
  std::string h;
  h.reserve(30 + name.size());
  put32(h, 0x04034b50);
  put16(h, 20);  // version needed: 2.0
  put16(h, e.flags);
  put16(h, e.method);
  put16(h, dos_time_);
  put16(h, dos_date_);
  put32(h, 0);  // CRC and sizes: filled in by end_member
  put32(h, 0);
  put32(h, 0);
  put16(h, static_cast<uint16_t>(name.size()));
  put16(h, 0);
  h += name;
  entries_.push_back(std::move(e));
  in_member_ = true;
  return put(h);
}

Status ZipWriter::drain_deflate(int flush_mode) {
  // Deflate straight into the free part of the buffer.
  while (true) {
    if (used_ == buf_.size()) {
      if (Status st = flush(); !st.ok()) return st;
    }
    size_t room = buf_.size() - used_;
    zs_.next_out = reinterpret_cast<Bytef*>(buf_.data() + used_);
    zs_.avail_out = static_cast<uInt>(room);
    // Z_BUF_ERROR is no failure here: it comes when the previous round filled the buffer exactly
    // and zlib has nothing left to do. No bytes are produced then, and the test below ends the
    // loop.
    int rc = deflate(&zs_, flush_mode);
    if (rc == Z_STREAM_ERROR) return fail("Deflate compression failed.");
    size_t produced = room - zs_.avail_out;
    used_ += produced;
    Entry& e = entries_.back();
    e.csize += produced;
    if (e.csize > kMax32 || position() > kMax32) return fail(kTooLarge);
    // Finishing may take several rounds, until zlib reports the stream's end. Otherwise the input
    // must be used up and room left over, since a full output buffer may mean that zlib still
    // holds output.
    if (flush_mode == Z_FINISH) {
      if (rc == Z_STREAM_END) return ok_status();
    } else if (zs_.avail_in == 0 && zs_.avail_out != 0) {
      return ok_status();
    }
  }
}

Status ZipWriter::write(std::string_view data) {
  if (error_) return *error_;
  if (!in_member_) return fail("zip writer used out of order");
  Entry& e = entries_.back();
  if (data.size() > kMax32 || e.usize + data.size() > kMax32) return fail(kTooLarge);
  e.crc = static_cast<uint32_t>(crc32_z(e.crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  e.usize += data.size();
  if (e.method == static_cast<uint16_t>(Method::Stored)) {
    e.csize += data.size();
    return put(data);
  }
  while (!data.empty()) {
    // avail_in is 32 bits: feed large inputs in slices.
    size_t n = std::min<size_t>(data.size(), size_t{1} << 30);
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs_.avail_in = static_cast<uInt>(n);
    if (Status st = drain_deflate(Z_NO_FLUSH); !st.ok()) return st;
    // drain_deflate returns success only once avail_in is 0, so the whole slice has been consumed.
    data.remove_prefix(n);
  }
  return ok_status();
}

Status ZipWriter::write_deflated(std::string_view deflated, std::string_view original) {
  uint32_t crc = static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(original.data()), original.size()));
  return write_deflated(deflated, crc, original.size());
}

Status ZipWriter::write_deflated(std::string_view deflated, uint32_t original_crc, uint64_t original_size) {
  if (error_) return *error_;
  if (!in_member_ || entries_.back().method != static_cast<uint16_t>(Method::Deflate))
    return fail("zip writer used out of order");
  Entry& e = entries_.back();
  if (original_size > kMax32 || e.usize + original_size > kMax32 || e.csize + deflated.size() > kMax32)
    return fail(kTooLarge);
  // Joins two checksums without the data, using the second part's length. For a member's first
  // piece e.crc is 0 and the result is simply original_crc.
  e.crc = static_cast<uint32_t>(crc32_combine(e.crc, original_crc, static_cast<z_off_t>(original_size)));
  e.usize += original_size;
  e.csize += deflated.size();
  return put(deflated);
}

Status ZipWriter::patch_local_header(const Entry& e) {
  std::string f;
  put32(f, e.crc);
  put32(f, static_cast<uint32_t>(e.csize));
  put32(f, static_cast<uint32_t>(e.usize));
  // The CRC follows 14 bytes of header: signature 4, then version, flags, method, time and date at
  // 2 each.
  uint64_t at = e.offset + 14;
  uint64_t flushed = sink_.size();
  // buf_[0] sits at archive offset `flushed`. With 262144 flushed and a header at 262200, the
  // fields start at buf_[70] and are changed in memory.
  if (at >= flushed) {
    std::memcpy(buf_.data() + (at - flushed), f.data(), f.size());
    return ok_status();
  }
  // The 12 bytes may straddle the boundary: at 262140 with 262144 flushed, four are in the sink
  // and eight in the buffer. Flushing first puts them all in the sink for one write_at.
  if (Status st = flush(); !st.ok()) return st;
  Status st = sink_.write_at(at, f);
  if (!st.ok()) {
    if (!error_) error_ = std::make_unique<AppError>(st.error());
    return st;
  }
  return ok_status();
}

Status ZipWriter::end_member() {
  if (error_) return *error_;
  if (!in_member_) return fail("zip writer used out of order");
  Entry& e = entries_.back();
  if (e.method == static_cast<uint16_t>(Method::Deflate)) {
    zs_.next_in = nullptr;
    zs_.avail_in = 0;
    // This must come before the patch, as csize is final only when zlib's last output has been
    // counted.
    if (Status st = drain_deflate(Z_FINISH); !st.ok()) return st;
  }
  in_member_ = false;
  return patch_local_header(e);
}

Status ZipWriter::add_member(std::string_view name, std::string_view data, Method method, int level) {
  if (Status st = begin_member(name, method, level); !st.ok()) return st;
  if (Status st = write(data); !st.ok()) return st;
  return end_member();
}

Status ZipWriter::finish() {
  if (error_) return *error_;
  if (finished_ || in_member_) return fail("zip writer used out of order");
  uint64_t cd_start = position();
  for (const Entry& e : entries_) {
    std::string c;
    c.reserve(46 + e.name.size());
    put32(c, 0x02014b50);
    put16(c, (3 << 8) | 20);  // made by: Unix, 2.0
    put16(c, 20);
    put16(c, e.flags);
    put16(c, e.method);
    put16(c, dos_time_);
    put16(c, dos_date_);
    put32(c, e.crc);
    // The narrowing casts lose nothing, because sizes and offsets were held to kMax32 as they
    // grew.
    put32(c, static_cast<uint32_t>(e.csize));
    put32(c, static_cast<uint32_t>(e.usize));
    put16(c, static_cast<uint16_t>(e.name.size()));
    put16(c, 0);  // extra
    put16(c, 0);  // comment
    put16(c, 0);  // disk
    put16(c, 0);  // internal attributes
    put32(c, 0100644u << 16);  // regular file, rw-r--r--
    put32(c, static_cast<uint32_t>(e.offset));
    c += e.name;
    if (Status st = put(c); !st.ok()) return st;
  }
  // Measured before the end record is put, which is not part of the directory's size.
  uint64_t cd_size = position() - cd_start;
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  // The count appears twice: entries on this disk and entries in total, equal in a single-disk
  // archive.
  put16(end, static_cast<uint16_t>(entries_.size()));
  put16(end, static_cast<uint16_t>(entries_.size()));
  put32(end, static_cast<uint32_t>(cd_size));
  put32(end, static_cast<uint32_t>(cd_start));
  put16(end, 0);
  if (Status st = put(end); !st.ok()) return st;
  if (Status st = flush(); !st.ok()) return st;
  // Set only after the last flush, so an archive whose final bytes failed to reach the sink never
  // counts as finished.
  finished_ = true;
  return ok_status();
}

}  // namespace tavlin::formats
