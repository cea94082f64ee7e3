// libFuzzer target for the Parquet reader of project files.
#include "parquet_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavlin::fuzz::parquet(data, size);
  return 0;
}
