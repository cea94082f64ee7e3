/*
 * Takes apart an OLE2 compound file held in memory and puts its streams back together from chains
 * of sectors. Parsing runs in a fixed order, because each step reads through the one before:
 * header, list of table sectors, sector table, directory, then the mini stream and its table.
 * After that a lookup by name gives a directory entry, whose size decides which of the two tables
 * its chain is followed in. The object owns the bytes, and sector pointers lead into them.
 */
#include "workbook/cfb.h"

#include <algorithm>
#include <cstring>

#include "workbook/le_bytes.h"

namespace tavlin::workbook {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
// The same number as kFreeSect but used elsewhere: this one marks an absent link between directory
// entries, the other an unused slot in a sector table.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// The highest number an ordinary sector can have; those above it are reserved as markers.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr size_t kHeaderDifat = 109;
constexpr uint32_t kMiniSectorSize = 64;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

AppError damaged(const std::string& what) { return AppError("Damaged compound file: " + what); }

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool CompoundFile::has_signature(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

const uint8_t* CompoundFile::sector(uint32_t id, size_t& len) const {
  if (id >= sector_count_) return nullptr;
  // The header takes up the first sector's space, so sector 2 of a 512-byte-sector file starts at
  // 1536. The test on id keeps the offset below the file size, so the subtraction below cannot
  // wrap; only the last sector can come out shorter.
  uint64_t off = (static_cast<uint64_t>(id) + 1) * sector_size_;
  len = static_cast<size_t>(std::min<uint64_t>(sector_size_, bytes_.size() - off));
  return reinterpret_cast<const uint8_t*>(bytes_.data()) + off;
}

// Sector numbers of a chain, at most max_links of them. A sector seen twice
// (a loop) or a number outside the table is an error.
Result<std::vector<uint32_t>> CompoundFile::chain(const std::vector<uint32_t>& table, uint32_t start,
                                                  uint64_t max_links, bool mini) const {
  std::vector<uint32_t> out;
  // Either marker as a start means an empty chain, not an error.
  if (start == kEndOfChain || start == kFreeSect) return out;
  std::vector<bool> seen(table.size(), false);
  uint32_t cur = start;
  // Stops once enough links are collected, so a bad link beyond what the caller needs goes
  // unnoticed.
  while (cur != kEndOfChain && out.size() < max_links) {
    // This must come before seen and table are indexed. A free marker in the middle of a chain
    // also ends here as an error, unlike one at the start.
    if (cur >= table.size() || cur > kMaxRegSect)
      return damaged(mini ? "mini sector number out of range" : "sector number out of range");
    if (seen[cur]) return damaged("sector chain loops");
    seen[cur] = true;
    out.push_back(cur);
    cur = table[cur];
  }
  return out;
}

Result<std::string> CompoundFile::read_chain(uint32_t start, uint64_t size, bool mini) const {
  const uint32_t unit = mini ? kMiniSectorSize : sector_size_;
  // Rounds up to whole sectors: 1000 bytes in 512-byte sectors need 2. A size of 0 asks for no
  // links and gives an empty string.
  const uint64_t needed = (size + unit - 1) / unit;
  auto links = chain(mini ? mini_fat_ : fat_, start, needed, mini);
  TAVLIN_RETURN_IF_ERROR(links);
  std::string out;
  // Bounded by the links really found, so a huge size in the file does not reserve memory for data
  // that is not there.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(size, links->size() * uint64_t{unit})));
  for (uint32_t id : *links) {
    if (mini) {
      // Mini sectors count from the start of the mini stream, with no header to step over, hence
      // no added one as in sector().
      uint64_t off = uint64_t{id} * kMiniSectorSize;
      if (off >= mini_stream_.size()) return damaged("mini sector outside the mini stream");
      size_t n = static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize, mini_stream_.size() - off));
      out.append(mini_stream_, static_cast<size_t>(off), n);
    } else {
      size_t n = 0;
      const uint8_t* p = sector(id, n);
      if (!p) return damaged("sector outside the file");
      out.append(reinterpret_cast<const char*>(p), n);
    }
  }
  // Drops the padding after the data in the last sector. A chain that came up short is left short.
  if (out.size() > size) out.resize(static_cast<size_t>(size));
  return out;
}

Result<CompoundFile> CompoundFile::parse(std::string bytes) {
  if (!has_signature(bytes)) return AppError("Not a compound document file");
  if (bytes.size() < 512) return damaged("header is truncated");
  CompoundFile cf;
  cf.bytes_ = std::move(bytes);
  const auto* h = reinterpret_cast<const uint8_t*>(cf.bytes_.data());
  const uint16_t major = le16(h + 0x1A);
  const uint16_t shift = le16(h + 0x1E);
  // The size is a power of two: 9 gives 512-byte sectors and 12 gives 4096.
  if (shift != 9 && shift != 12) return damaged("unsupported sector size");
  // Two to the power 6 is 64, which kMiniSectorSize takes for granted.
  if (le16(h + 0x20) != 6) return damaged("unsupported mini sector size");
  cf.sector_size_ = 1u << shift;
  const uint64_t body = cf.bytes_.size() > cf.sector_size_ ? cf.bytes_.size() - cf.sector_size_ : 0;
  // Counts a partial last sector too: a 1612-byte file with 512-byte sectors has a body of 1100
  // bytes, so 3 sectors, the last holding 76 bytes.
  const uint64_t present = (body + cf.sector_size_ - 1) / cf.sector_size_;
  cf.sector_count_ = static_cast<uint32_t>(std::min<uint64_t>(present, kMaxRegSect));
  cf.mini_cutoff_ = le32(h + 0x38);
  const uint32_t per_sector = cf.sector_size_ / 4;

  // The FAT sectors: 109 listed in the header, the rest in the DIFAT chain.
  const uint32_t fat_count = le32(h + 0x2C);
  // This bound also limits the reservations below to what a file of this length could hold.
  if (fat_count > cf.sector_count_) return damaged("more table sectors than the file holds");
  std::vector<uint32_t> fat_sectors;
  fat_sectors.reserve(fat_count);
  for (size_t i = 0; i < kHeaderDifat && fat_sectors.size() < fat_count; ++i)
    fat_sectors.push_back(le32(h + 0x4C + 4 * i));
  uint32_t difat = le32(h + 0x44);
  std::vector<bool> difat_seen(cf.sector_count_, false);
  while (fat_sectors.size() < fat_count) {
    if (difat == kEndOfChain || difat == kFreeSect) return damaged("sector table list is incomplete");
    size_t n = 0;
    const uint8_t* p = cf.sector(difat, n);
    // A partial sector is refused here because the link to the next one sits in its last four
    // bytes.
    if (!p || n < cf.sector_size_) return damaged("sector table list points outside the file");
    if (difat_seen[difat]) return damaged("sector table list loops");
    difat_seen[difat] = true;
    // The last slot is that link, not a table sector, so a 512-byte sector lists at most 127.
    for (uint32_t i = 0; i + 1 < per_sector && fat_sectors.size() < fat_count; ++i)
      fat_sectors.push_back(le32(p + 4 * i));
    difat = le32(p + 4 * (per_sector - 1));
  }
  cf.fat_.reserve(static_cast<size_t>(fat_count) * per_sector);
  for (uint32_t id : fat_sectors) {
    size_t n = 0;
    const uint8_t* p = cf.sector(id, n);
    if (!p) return damaged("sector table outside the file");
    // An entry's position is the number of the sector it describes, so entries cut off by the end
    // of the file are filled in as free rather than left out, which would shift those after them.
    for (uint32_t i = 0; i < per_sector; ++i) cf.fat_.push_back(4 * i + 4 <= n ? le32(p + 4 * i) : kFreeSect);
  }

  // Directory: 128-byte entries; entry 0 is the root storage.
  auto dir = cf.read_chain(le32(h + 0x30), uint64_t{cf.sector_count_} * cf.sector_size_, false);
  TAVLIN_RETURN_IF_ERROR(dir);
  const size_t entry_count = dir->size() / 128;
  if (entry_count == 0) return damaged("no directory");
  cf.entries_.resize(entry_count);
  for (size_t i = 0; i < entry_count; ++i) {
    const auto* e = reinterpret_cast<const uint8_t*>(dir->data()) + 128 * i;
    Entry& out = cf.entries_[i];
    // The name field is 64 bytes long, so a larger stated length would run into the fields after
    // it.
    const uint16_t name_bytes = std::min<uint16_t>(le16(e + 0x40), 64);
    for (size_t k = 0; k + 1 < name_bytes; k += 2) {
      uint16_t unit = le16(e + k);
      if (unit == 0) break;
      out.name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    out.type = e[0x42];
    out.left = le32(e + 0x44);
    out.right = le32(e + 0x48);
    out.child = le32(e + 0x4C);
    out.start = le32(e + 0x74);
    // Version 3 files keep only 32 bits of size; the high half may hold junk.
    out.size = major == 3 ? le32(e + 0x78) : le64(e + 0x78);
  }
  if (cf.entries_[0].type != 5) return damaged("no root storage");

  // The mini stream (the root's data) and its table hold the small streams.
  const Entry& root = cf.entries_[0];
  // Read through the ordinary table whatever its size, since the mini stream cannot be stored
  // inside itself.
  auto mini = cf.read_chain(root.start, root.size, false);
  TAVLIN_RETURN_IF_ERROR(mini);
  cf.mini_stream_ = std::move(*mini);
  auto mini_fat = cf.read_chain(le32(h + 0x3C), uint64_t{cf.sector_count_} * cf.sector_size_, false);
  TAVLIN_RETURN_IF_ERROR(mini_fat);
  cf.mini_fat_.resize(mini_fat->size() / 4);
  for (size_t i = 0; i < cf.mini_fat_.size(); ++i)
    cf.mini_fat_[i] = le32(reinterpret_cast<const uint8_t*>(mini_fat->data()) + 4 * i);
  return cf;
}

// Walks the root's children (a binary tree through left/right links); falls
// back to a plain scan when the tree is broken.
int CompoundFile::find(std::string_view name) const {
  // Marking visited entries ends the walk even when the links form a loop, as each entry is looked
  // at once.
  std::vector<bool> seen(entries_.size(), false);
  std::vector<uint32_t> stack{entries_[0].child};
  while (!stack.empty()) {
    uint32_t id = stack.back();
    stack.pop_back();
    if (id == kNoStream || id >= entries_.size() || seen[id]) continue;
    seen[id] = true;
    const Entry& e = entries_[id];
    if (e.type == 2 && ascii_iequal(e.name, name)) return static_cast<int>(id);
    stack.push_back(e.left);
    stack.push_back(e.right);
  }
  // Runs whenever the walk finds no match, and takes the first one in directory order, leaving out
  // the root.
  for (size_t i = 1; i < entries_.size(); ++i)
    if (entries_[i].type == 2 && ascii_iequal(entries_[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool CompoundFile::has_stream(std::string_view name) const { return find(name) >= 0; }

Result<std::string> CompoundFile::read_stream(std::string_view name) const {
  int id = find(name);
  if (id < 0) return AppError("No stream named " + std::string(name));
  const Entry& e = entries_[static_cast<size_t>(id)];
  // Streams below the header's cutoff live in the mini stream. With a cutoff of 4096, a stream of
  // 4095 bytes is read there and one of 4096 from ordinary sectors.
  return read_chain(e.start, e.size, e.size < mini_cutoff_);
}

}  // namespace tavlin::workbook
