/*
 * Passes each libFuzzer input unchanged to the shared xlsx parts entry.
 */
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavlin::fuzz::xlsx_parts(data, size);
  return 0;
}
