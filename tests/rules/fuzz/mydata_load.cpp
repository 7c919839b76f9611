// The rules file reader on arbitrary bytes: every rule it makes has a name
// of at most 259 bytes without capitals, CR or LF, and what it saves loads
// back alike.
#include <stdint.h>

#include "fuzz_support.h"
#include "rules/mydata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  WriteScratch(path, data, size);
  MYDATA m;
  m.Load(path.c_str());
  for (int i = 0; i < m.count; ++i) {
    const ENTRY* e = static_cast<const ENTRY*>(m.items[i].data);
    size_t n = strnlen(e->name, sizeof e->name);
    if (n >= sizeof e->name || m.items[i].size != sizeof(ENTRY)) abort();
    for (size_t k = 0; k < n; ++k)
      if ((e->name[k] >= 'A' && e->name[k] <= 'Z') || e->name[k] == '\r' || e->name[k] == '\n') abort();
  }
  if (!m.Save(path.c_str())) abort();
  MYDATA back;
  back.Load(path.c_str());
  // A line splits at its last "|", so a name's own "|" survives the trip.
  if (back.count != m.count) abort();
  for (int i = 0; i < m.count; ++i)
    if (memcmp(m.items[i].data, back.items[i].data, sizeof(ENTRY)) != 0) abort();
  return 0;
}
