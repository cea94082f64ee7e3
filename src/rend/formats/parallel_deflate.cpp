#include "formats/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>

#include "base/parallel.h"

namespace tavlin::formats {

namespace {

bool deflate_block(std::string_view dict, std::string_view in, int level, std::string& out) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  bool ok = true;
  if (!dict.empty())
    ok = deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size())) == Z_OK;
  out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (ok) ok = deflate(&zs, Z_SYNC_FLUSH) == Z_OK && zs.avail_in == 0 && zs.avail_out > 0;
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return ok;
}

}  // namespace

Result<std::vector<DeflatePiece>> deflate_parallel(std::string_view data, int level, size_t block_bytes) {
  constexpr size_t kWindow = 32 * 1024;
  block_bytes = std::clamp<size_t>(block_bytes, kWindow, size_t{1} << 30);
  std::vector<DeflatePiece> pieces((data.size() + block_bytes - 1) / block_bytes);
  for (size_t i = 0; i < pieces.size(); ++i) pieces[i].original = data.substr(i * block_bytes, block_bytes);
  std::atomic<bool> failed{false};
  parallel_for(pieces.size(), [&](size_t i) {
    if (failed) return;
    std::string_view dict = i ? data.substr(i * block_bytes - kWindow, kWindow) : std::string_view();
    if (!deflate_block(dict, pieces[i].original, level, pieces[i].deflated)) failed = true;
  });
  if (failed) return AppError("Deflate compression failed.");
  return pieces;
}

}  // namespace tavlin::formats
