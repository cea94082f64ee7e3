/*
 * Assembles a zip archive in one pass: for each entry the data is compressed whole in memory, a
 * local header and the packed bytes go to the output, and a matching record collects in a second
 * string. That string, the central directory, is appended after the last entry, followed by the
 * end record that points back to it. Compression failures throw, while the forged fields of an
 * entry are written as given. The file helpers put such bytes on disk and read them back.
 */
#include "support/zip_builder.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavlin::testing {
namespace {

// Zip fields are little-endian, so the low byte goes first: 0x0409 is written as 09 04. Bits above
// the low 16 are dropped.
void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::string deflate_raw(const std::string& in) {
  z_stream z{};
  // Negative window bits ask zlib for a raw stream without its header and checksum, which is the
  // form a zip entry holds.
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, in.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call must finish the stream, which is why the buffer is sized from deflateBound; any
  // result but Z_STREAM_END counts as failure.
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string bzip2(const std::string& in) {
  // Incompressible input grows a little, so there is room for one percent plus 700 bytes: 1000
  // bytes of input get 1710. The call then replaces len with the size really used.
  unsigned len = static_cast<unsigned>(in.size() + in.size() / 100 + 700);
  std::string out(len, '\0');
  if (BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(in.data()), static_cast<unsigned>(in.size()), 9, 0,
                               0) != BZ_OK)
    throw std::runtime_error("bzip2");
  out.resize(len);
  return out;
}

// Method 14: version (2 bytes), properties size (2 bytes), 5 property bytes,
// then raw LZMA1 with an end marker.
std::string lzma_zip(const std::string& in) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  // The filter chain ends at the LZMA_VLI_UNKNOWN entry; liblzma reads up to it.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint8_t props[5];
  if (lzma_properties_encode(&filters[0], props) != LZMA_OK) throw std::runtime_error("lzma props");
  std::string out;
  put16(out, 0x0409);
  put16(out, 5);
  out.append(reinterpret_cast<char*>(props), 5);
  lzma_stream s = LZMA_STREAM_INIT;
  // The raw encoder writes no header of its own, so a decoder depends on the properties stored
  // just above, taken from the same options.
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) throw std::runtime_error("lzma encoder");
  std::string buf(in.size() + in.size() / 2 + 1024, '\0');
  s.next_in = reinterpret_cast<const uint8_t*>(in.data());
  s.avail_in = in.size();
  s.next_out = reinterpret_cast<uint8_t*>(buf.data());
  s.avail_out = buf.size();
  if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma");
  buf.resize(s.total_out);
  lzma_end(&s);
  return out + buf;
}

std::string xz(const std::string& in) {
  std::string out(lzma_stream_buffer_bound(in.size()), '\0');
  size_t pos = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                              reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()) != LZMA_OK)
    throw std::runtime_error("xz");
  // The encoder advanced pos past the last byte it wrote; the rest of the bound is cut off.
  out.resize(pos);
  return out;
}

std::string zstd(const std::string& in) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd");
  out.resize(n);
  return out;
}

std::string compress(ZipMethod m, const std::string& in) {
  switch (m) {
    case ZipMethod::Stored: return in;
    case ZipMethod::Deflate: return deflate_raw(in);
    case ZipMethod::Bzip2: return bzip2(in);
    case ZipMethod::Lzma: return lzma_zip(in);
    case ZipMethod::Zstd: return zstd(in);
    case ZipMethod::Xz: return xz(in);
  }
  // Reached only with a value outside the enum, whose data then goes in unpacked under that method
  // number.
  return in;
}

}  // namespace

std::string build_zip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const auto& e : entries) {
    std::string packed = compress(e.method, e.data);
    // The checksum covers the uncompressed data. A forged value goes into both headers, so they
    // still agree with each other.
    uint32_t crc = e.crc.value_or(
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
    uint32_t usize = e.declared_size.value_or(static_cast<uint32_t>(e.data.size()));
    // Bit 1 tells an LZMA reader that the stream has an end marker, and 0x0800 marks the name as
    // UTF-8. An LZMA entry flagged as encrypted gets 0x0803, though its data stays plain.
    uint16_t flags = (e.encrypted_flag ? 1 : 0) | (e.method == ZipMethod::Lzma ? 2 : 0) | 0x0800;
    // Version needed to extract, times ten: 2.0 covers stored and deflate, 6.3 the newer methods.
    uint16_t version = e.method == ZipMethod::Stored || e.method == ZipMethod::Deflate ? 20 : 63;
    // Taken before the local header is appended, since the central record must point at that
    // header's first byte.
    uint32_t offset = static_cast<uint32_t>(out.size());
    // Local header.
    put32(out, 0x04034b50);
    put16(out, version);
    put16(out, flags);
    put16(out, static_cast<uint16_t>(e.method));
    put16(out, 0);       // time
    put16(out, 0x21);    // date: 1980-01-01
    put32(out, crc);
    put32(out, static_cast<uint32_t>(packed.size()));
    put32(out, usize);
    put16(out, static_cast<uint16_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += packed;
    // Central directory record.
    put32(central, 0x02014b50);
    // The high byte 3 names Unix as the host system, which makes readers take the upper half of
    // the external attributes as a file mode.
    put16(central, 0x0300 | version);
    put16(central, version);
    put16(central, flags);
    put16(central, static_cast<uint16_t>(e.method));
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, static_cast<uint32_t>(packed.size()));
    put32(central, usize);
    put16(central, static_cast<uint16_t>(e.name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    // A regular file with permissions 0644.
    put32(central, 0100644u << 16);
    put32(central, offset);
    central += e.name;
  }
  uint32_t cd_offset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // Entries on this disk, then in total. No Zip64 record is written, so the count must fit 16 bits
  // and the sizes and offsets 32.
  put16(out, static_cast<uint16_t>(entries.size()));
  put16(out, static_cast<uint16_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string temp_dir(const std::string& name) {
  auto p = std::filesystem::path(TAVLIN_BINARY_DIR) / "test-tmp" / name;
  // Leftovers of an earlier run go first. Two tests sharing a name would delete each other's
  // files.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

}  // namespace tavlin::testing
