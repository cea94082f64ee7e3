// ISA-L inflate of plain deflated zip members.
#include "workbook/fast_inflate.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "formats/zip_reader.h"

namespace tavlin::workbook {
namespace {

constexpr size_t kInBlock = size_t{1} << 20;
constexpr size_t kOutBlock = size_t{256} << 10;

// pread may return fewer bytes than asked, so the loop goes on until all n have arrived. End of
// file counts as failure: true means the whole buffer is filled.
bool read_at(int fd, uint64_t at, void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, static_cast<off_t>(at));
    if (got <= 0) return false;
    p += got;
    at += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool is_ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c > 0 && c < 0x7F; });
}

}  // namespace

// Keeps the place between calls of next: read_in counts the bytes loaded into `in`, some of which
// may still wait in z.avail_in. The destructor closes the descriptor, so the early returns of open
// need no cleanup.
struct FastInflate::State {
  int fd = -1;
  uint64_t data_at = 0, csize = 0, usize = 0, cap = 0;
  uint32_t crc = 0;
  uint64_t read_in = 0;  // compressed bytes handed to the inflater
  uint64_t total = 0;    // bytes inflated
  bool done = false;
  inflate_state z{};
  std::vector<uint8_t> in, out;
  ~State() {
    if (fd >= 0) close(fd);
  }
};

FastInflate::~FastInflate() = default;

std::unique_ptr<FastInflate> FastInflate::open(const std::string& path, const std::string& member,
                                               uint64_t max_bytes) {
  if (path.empty() || member.empty() || !is_ascii(member)) return nullptr;
  auto s = std::make_unique<State>();
  s->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (s->fd < 0) return nullptr;
  struct stat st {};
  if (fstat(s->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const int fd = s->fd;
  auto found = formats::locate_plain_deflated(
      [fd](uint64_t at, size_t n, std::string& out) {
        out.resize(n);
        return read_at(fd, at, out.data(), n);
      },
      static_cast<uint64_t>(st.st_size), member);
  if (!found) return nullptr;
  s->data_at = found->data_offset;
  s->csize = found->compressed;
  s->usize = found->size;
  s->crc = found->crc;

  s->cap = max_bytes;
  // Refused on the declared size before the buffers are allocated; next holds the real output to
  // the same cap.
  if (s->usize > max_bytes) return nullptr;
  isal_inflate_init(&s->z);
  s->z.crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, with the zip CRC-32 kept
  s->in.resize(kInBlock);
  s->out.resize(kOutBlock);
  std::unique_ptr<FastInflate> f(new FastInflate());
  f->s_ = std::move(s);
  return f;
}

// Each call refills the input when it runs dry and inflates until some output appears. Chunks go
// out before the checksum is compared, so the data count as good only once a call returns true
// with an empty chunk.
bool FastInflate::next(std::string_view& chunk) {
  State& s = *s_;
  chunk = {};
  if (s.done) return true;
  for (;;) {
    // Tested before any refill, because the stream may have finished in the call that returned the
    // last chunk.
    if (s.z.block_state == ISAL_BLOCK_FINISH) {
      // The whole member used, the declared size met, the checksum right.
      if (s.z.avail_in != 0 || s.read_in != s.csize || s.total != s.usize || s.z.crc != s.crc) return false;
      s.done = true;
      return true;
    }
    if (s.z.avail_in == 0) {
      if (s.read_in == s.csize) return false;  // the data end before the deflate stream does
      // With csize at 2.5 MiB the refills take 1 MiB, 1 MiB and 512 KiB, so none runs past the
      // member's data.
      size_t n = static_cast<size_t>(std::min<uint64_t>(kInBlock, s.csize - s.read_in));
      if (!read_at(s.fd, s.data_at + s.read_in, s.in.data(), n)) return false;
      s.read_in += n;
      s.z.next_in = s.in.data();
      s.z.avail_in = static_cast<uint32_t>(n);
    }
    s.z.next_out = s.out.data();
    s.z.avail_out = static_cast<uint32_t>(s.out.size());
    const uint32_t avail_before = s.z.avail_in;
    if (isal_inflate(&s.z) != ISAL_DECOMP_OK) return false;
    const size_t got = s.out.size() - s.z.avail_out;
    if (got == 0) {
      // A call without output is normal when it took in input or reached the end; with neither,
      // looping again would never finish.
      if (s.z.avail_in == avail_before && s.z.block_state != ISAL_BLOCK_FINISH) return false;  // stuck
      continue;
    }
    s.total += got;
    if (s.total > s.usize || s.total > s.cap) return false;
    // The general reader's limit on how far a member may expand, on the compressed bytes used so far.
    const uint64_t used = s.read_in - s.z.avail_in;
    // Dividing the total, rather than multiplying `used`, cannot overflow. Output up to the floor
    // skips this test.
    if (s.total > formats::kExpansionFloor && (used == 0 || s.total / formats::kMaxExpansion > used)) return false;
    chunk = std::string_view(reinterpret_cast<const char*>(s.out.data()), got);
    return true;
  }
}

}  // namespace tavlin::workbook
