/*
 * Checks that DeflateStream, fed in slices, hands on the same bytes as deflate_parallel makes from
 * the whole data. stream() joins the pieces in the order they arrive and combines their checksums,
 * and the result is compared byte for byte, then inflated back. A second test lets the receiver
 * fail and follows its error through write() and finish().
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/parallel_deflate.h"

using namespace tavlin;
using namespace tavlin::formats;

namespace {

// Compressible but not trivial: deflate finds matches across block edges.
std::string sample(size_t n) {
  std::string s;
  s.reserve(n + 16);
  // The fixed start gives the same bytes in each run; the unsigned arithmetic below wraps by
  // definition.
  uint32_t x = 7;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    s += "v" + std::to_string(x % 5000) + (x & 0x100 ? ";" : ",");
  }
  // The last token can run past n by a few characters, so the text is cut to the exact size.
  s.resize(n);
  return s;
}

std::string inflate_raw(const std::string& deflated) {
  z_stream zs{};
  // Negative window bits select raw deflate, without a zlib header or trailer.
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  std::string out;
  char buf[1 << 16];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  zs.avail_in = static_cast<uInt>(deflated.size());
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
  } while (rc == Z_OK);
  // The loop ends on anything but Z_OK. Only Z_STREAM_END proves that a final block was reached;
  // cut-off data ends with another code.
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&zs);
  return out;
}

struct Streamed {
  std::string deflated;
  uint32_t crc = 0;
  uint64_t size = 0;
  size_t pieces = 0;
};

// The data written in slices of the given sizes, cycling.
Streamed stream(const std::string& data, const std::vector<size_t>& slices, size_t block) {
  Streamed s;
  DeflateStream z(
      Z_DEFAULT_COMPRESSION,
      [&](std::string_view piece, uint32_t crc, uint64_t n) {
        s.deflated.append(piece);
        // Combining needs the uncompressed length of the later piece, and the pieces in data
        // order.
        s.crc = static_cast<uint32_t>(crc32_combine(s.crc, crc, static_cast<z_off_t>(n)));
        s.size += n;
        ++s.pieces;
        return ok_status();
      },
      block);
  size_t at = 0, k = 0;
  while (at < data.size()) {
    // The last slice is cut to what is left. A slice of 0 makes an empty write, so the list needs
    // at least one other size for the loop to end.
    size_t n = std::min(slices[k++ % slices.size()], data.size() - at);
    EXPECT_TRUE(z.write(std::string_view(data).substr(at, n)).ok());
    at += n;
  }
  EXPECT_TRUE(z.finish().ok());
  EXPECT_EQ(z.size(), data.size());
  return s;
}

}  // namespace

// However the data arrives, the pieces are those of deflating it whole, in
// order: uneven slices, slices across block edges, empty and one-byte data.
TEST(DeflateStream, SameBytesAsDeflatingTheWholeData) {
  const size_t block = 32 * 1024;
  struct Case {
    size_t bytes;
    std::vector<size_t> slices;
  } cases[] = {
      {0, {1}},
      {1, {1}},
      {block, {block}},
      {block + 1, {block - 1, 2}},
      {7 * block + 123, {1, 1000, block + 5, 0, 77}},
      {40 * block, {3 * block + 1}},
  };
  for (const Case& c : cases) {
    std::string data = sample(c.bytes);
    auto whole = deflate_parallel(data, Z_DEFAULT_COMPRESSION, block);
    ASSERT_TRUE(whole.ok());
    std::string expected;
    for (const auto& p : whole.value()) expected += p.deflated;
    Streamed s = stream(data, c.slices, block);
    EXPECT_EQ(s.deflated, expected) << c.bytes;
    EXPECT_EQ(s.pieces, whole.value().size()) << c.bytes;
    EXPECT_EQ(s.size, data.size());
    EXPECT_EQ(s.crc, static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size())));
    // The pieces hold no final block, so an empty one is added to end the stream. The length 2 is
    // needed because the second byte is zero and would end a C string.
    EXPECT_EQ(inflate_raw(s.deflated + std::string("\x03\x00", 2)), data) << c.bytes;
  }
}

// A failing receiver stops the stream with its error; later calls fail too.
TEST(DeflateStream, ReceiverErrorsStopTheStream) {
  std::string data = sample(20 * 32 * 1024);
  size_t calls = 0;
  DeflateStream z(
      Z_DEFAULT_COMPRESSION,
      [&](std::string_view, uint32_t, uint64_t) -> Status {
        if (++calls == 3) return AppError("disk full");
        return ok_status();
      },
      32 * 1024);
  Status st = ok_status();
  for (size_t at = 0; at < data.size() && st; at += 5000) st = z.write(std::string_view(data).substr(at, 5000));
  // The error may come from write() or only from finish(), so finish() is called only while no
  // error is held.
  if (st) st = z.finish();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "disk full");
  // The data fills 20 blocks, but nothing is delivered after the third call fails.
  EXPECT_EQ(calls, 3u);
  EXPECT_FALSE(z.write("more").ok());
}
