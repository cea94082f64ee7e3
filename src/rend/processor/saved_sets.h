#pragma once
// Saved filter and group sets: helpers shared by their requests.
#include <cstdint>
#include <string>

namespace tavlin::processor {

// Seconds since the Unix epoch of the file's creation (its modification when
// the file system keeps no creation time); 0 when neither can be read or the
// time lies before 1970.
uint64_t file_created_timestamp(const std::string& path);

}  // namespace tavlin::processor
