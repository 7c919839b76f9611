// The binary file reader on arbitrary bytes: it fails empty or succeeds with
// a consistent array, which saves back to the same records.
#include <stdint.h>

#include "fuzz_support.h"
#include "rules/data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  WriteScratch(path, data, size);
  DATA d;
  int r = d.Load(path.c_str());
  if (!r) {
    if (d.count || d.hMem || d.memused || d.hmSize) abort();
    return 0;
  }
  DWORD sum = 0;
  for (int i = 0; i < d.count; ++i) sum += d.items[i].size;
  if (sum != d.memused || d.hmSize != 8u * static_cast<DWORD>(d.count)) abort();
  std::string again = path.substr(0, path.size() - 5) + "again";
  if (!d.Save(again.c_str())) abort();
  FILE* f = fopen(again.c_str(), "rb");
  if (!f) abort();
  std::string saved;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) saved.append(buf, n);
  fclose(f);
  if (saved.size() > size || memcmp(saved.data(), data, 4) != 0 ||
      memcmp(saved.data() + 5, data + 5, saved.size() - 5) != 0)
    abort();
  return 0;
}
