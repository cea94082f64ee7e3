// ISA-L inflate of plain deflated zip members.
#include "workbook/fast_inflate.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "formats/zip_reader.h"
#include "workbook/le_bytes.h"

namespace tavlin::workbook {
namespace {

constexpr size_t kInBlock = size_t{1} << 20;
constexpr size_t kOutBlock = size_t{256} << 10;
constexpr uint32_t kEocdSig = 0x06054b50, kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;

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
  if (fstat(s->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 22) return nullptr;
  const uint64_t file_size = static_cast<uint64_t>(st.st_size);

  // The end record, whose comment must reach the end of the file exactly.
  const uint64_t tail_len = std::min<uint64_t>(file_size, 22 + 0xFFFF);
  std::vector<uint8_t> tail(tail_len);
  if (!read_at(s->fd, file_size - tail_len, tail.data(), tail.size())) return nullptr;
  size_t eocd = std::string::npos;
  for (size_t i = tail_len - 22 + 1; i-- > 0;) {
    if (le32(&tail[i]) == kEocdSig && i + 22 + le16(&tail[i + 20]) == tail_len) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) return nullptr;
  const uint8_t* e = &tail[eocd];
  const uint64_t eocd_at = file_size - tail_len + eocd;
  const uint16_t entries = le16(e + 10);
  const uint64_t cd_size = le32(e + 12), cd_at = le32(e + 16);
  if (le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) != entries || entries == 0xFFFF ||
      cd_at == 0xFFFFFFFF || cd_at + cd_size != eocd_at || cd_size > (uint64_t{64} << 20))
    return nullptr;

  std::vector<uint8_t> cd(cd_size);
  if (!read_at(s->fd, cd_at, cd.data(), cd.size())) return nullptr;
  int found = 0;
  uint64_t local_at = 0;
  uint16_t flags = 0, method = 0;
  size_t pos = 0;
  for (uint16_t k = 0; k < entries; ++k) {
    if (pos + 46 > cd.size() || le32(&cd[pos]) != kCentralSig) return nullptr;
    const uint8_t* c = &cd[pos];
    const size_t name_len = le16(c + 28), extra_len = le16(c + 30), comment_len = le16(c + 32);
    if (pos + 46 + name_len + extra_len + comment_len > cd.size()) return nullptr;
    std::string_view name(reinterpret_cast<const char*>(c + 46), name_len);
    if (name == member) {
      ++found;
      flags = le16(c + 8);
      method = le16(c + 10);
      s->crc = le32(c + 16);
      s->csize = le32(c + 20);
      s->usize = le32(c + 24);
      local_at = le32(c + 42);
    }
    pos += 46 + name_len + extra_len + comment_len;
  }
  if (pos != cd.size() || found != 1) return nullptr;
  // Not encrypted, no data descriptor after the data, deflated.
  if ((flags & 0x49) != 0 || method != 8 || s->csize == 0xFFFFFFFF || s->usize == 0xFFFFFFFF ||
      local_at == 0xFFFFFFFF)
    return nullptr;

  uint8_t lh[30];
  if (local_at + 30 > cd_at || !read_at(s->fd, local_at, lh, sizeof lh) || le32(lh) != kLocalSig) return nullptr;
  const uint16_t local_flags = le16(lh + 6);
  if (local_flags != flags || le16(lh + 8) != method || le32(lh + 14) != s->crc || le32(lh + 18) != s->csize ||
      le32(lh + 22) != s->usize)
    return nullptr;
  const uint64_t name_len = le16(lh + 26), extra_len = le16(lh + 28);
  if (local_at + 30 + name_len > cd_at) return nullptr;
  std::string local_name(name_len, '\0');
  if (!read_at(s->fd, local_at + 30, local_name.data(), local_name.size()) || local_name != member) return nullptr;
  s->data_at = local_at + 30 + name_len + extra_len;
  if (s->data_at + s->csize > cd_at) return nullptr;

  s->cap = max_bytes;
  if (s->usize > max_bytes) return nullptr;
  isal_inflate_init(&s->z);
  s->z.crc_flag = ISAL_GZIP_NO_HDR;  // raw deflate, with the zip CRC-32 kept
  s->in.resize(kInBlock);
  s->out.resize(kOutBlock);
  std::unique_ptr<FastInflate> f(new FastInflate());
  f->s_ = std::move(s);
  return f;
}

bool FastInflate::next(std::string_view& chunk) {
  State& s = *s_;
  chunk = {};
  if (s.done) return true;
  for (;;) {
    if (s.z.block_state == ISAL_BLOCK_FINISH) {
      // The whole member used, the declared size met, the checksum right.
      if (s.z.avail_in != 0 || s.read_in != s.csize || s.total != s.usize || s.z.crc != s.crc) return false;
      s.done = true;
      return true;
    }
    if (s.z.avail_in == 0) {
      if (s.read_in == s.csize) return false;  // the data end before the deflate stream does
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
      if (s.z.avail_in == avail_before && s.z.block_state != ISAL_BLOCK_FINISH) return false;  // stuck
      continue;
    }
    s.total += got;
    if (s.total > s.usize || s.total > s.cap) return false;
    // The general reader's limit on how far a member may expand, on the compressed bytes used so far.
    const uint64_t used = s.read_in - s.z.avail_in;
    if (s.total > formats::kExpansionFloor && (used == 0 || s.total / formats::kMaxExpansion > used)) return false;
    chunk = std::string_view(reinterpret_cast<const char*>(s.out.data()), got);
    return true;
  }
}

}  // namespace tavlin::workbook
