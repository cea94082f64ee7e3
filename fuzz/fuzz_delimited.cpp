/*
 * Passes each libFuzzer input unchanged to the shared entry for delimited data.
 */
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tavlin::fuzz::delimited(data, size);
  return 0;
}
