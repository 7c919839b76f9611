// The bounded line readers on arbitrary bytes, in a small buffer with guard
// bytes on both sides: never a byte outside, always a terminated text.
#include <stdint.h>

#include "fuzz_support.h"
#include "platform/win.h"
#include "rules/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t bufSize = 1 + data[0] % 40;
  const std::string& path = ScratchFile();
  WriteScratch(path, data + 1, size - 1);
  using Reader = bool (*)(void*, char*, size_t, bool*);
  for (Reader read : {LeeLineaN, LeeLineaBisN, LeeLineaTerN}) {
    void* h = CreaFichero(path.c_str(), static_cast<int>(0x80000000u));
    if (h == INVALID_HANDLE_VALUE) abort();
    char area[64 + 16];
    for (int guard = 0; guard < 2000; ++guard) {
      memset(area, 'G', sizeof area);
      bool cut = false;
      bool more = read(h, area + 8, bufSize, &cut);
      for (size_t i = 0; i < 8; ++i)
        if (area[i] != 'G' || area[8 + bufSize + i] != 'G') abort();
      if (!memchr(area + 8, '\0', bufSize)) abort();
      if (!more) break;
    }
    CierraFichero(h);
  }
  return 0;
}
