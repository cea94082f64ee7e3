#pragma once
// Raw deflate of a large buffer on several threads: the data is cut into
// blocks, each compressed with the previous 32 KiB as its dictionary and ended
// with a sync flush, so the pieces joined in order form one deflate stream
// (still missing its final block, which ZipWriter::end_member adds).
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"

namespace tavlin::formats {

struct DeflatePiece {
  std::string_view original;
  std::string deflated;
};

Result<std::vector<DeflatePiece>> deflate_parallel(std::string_view data, int level,
                                                   size_t block_bytes = size_t{1} << 20);

}  // namespace tavlin::formats
