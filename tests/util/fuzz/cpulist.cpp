// The processor-list reader on arbitrary text: what it takes is a non-empty
// set of processors 0 to 31 that the formatter writes back as a list the
// reader takes again as the same mask, and what it refuses leaves the mask.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "util/cpulist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  DWORD mask = 0xDEADBEEF;
  if (!ParseCpuList(text.c_str(), &mask)) {
    if (mask != 0xDEADBEEF) abort();
    return 0;
  }
  if (mask == 0) abort();
  for (const char* sep : {",", ", "}) {
    std::string list = FormatCpuList(mask, sep);
    DWORD back = 0;
    if (!ParseCpuList(list.c_str(), &back) || back != mask) abort();
    if (FormatCpuList(back, sep) != list) abort();
  }
  return 0;
}
