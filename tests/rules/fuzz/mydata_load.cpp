// The rules file reader on arbitrary bytes: every rule it makes has a name
// of at most 259 bytes without capitals, CR or LF, a rule "name|@text" has
// mask 0 (no rule to a plain reader) and a text found by path as by place,
// and what it saves loads back alike, the same rules, texts and kept lines.
#include <stdint.h>

#include <string>

#include "fuzz_support.h"
#include "rules/at_rule.h"
#include "rules/mydata.h"

namespace {

std::string ReadBack(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) abort();
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  fclose(f);
  return bytes;
}

bool SameRules(const MYDATA& a, const MYDATA& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i) {
    if (memcmp(a.items[i].data, b.items[i].data, sizeof(ENTRY)) != 0) return false;
    std::string x, y;
    if (AtTextAt(a, i, &x) != AtTextAt(b, i, &y) || x != y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchFile();
  WriteScratch(path, data, size);
  MYDATA m;
  if (!m.Load(path.c_str())) abort();
  for (int i = 0; i < m.count; ++i) {
    const ENTRY* e = m.At(i);
    size_t n = strnlen(e->name, sizeof e->name);
    if (n >= sizeof e->name || m.items[i].size != sizeof(ENTRY)) abort();
    for (size_t k = 0; k < n; ++k)
      if ((e->name[k] >= 'A' && e->name[k] <= 'Z') || e->name[k] == '\r' || e->name[k] == '\n') abort();
    std::string text, found;
    if (AtTextAt(m, i, &text)) {
      if (e->mask || text.find('|') != std::string::npos || text.find('\n') != std::string::npos) abort();
      // The first entry of the name is the one a lookup sees.
      if (m.IndexOf(e->name) == i && (!FindAtText(m, e->name, &found) || found != text)) abort();
    }
  }
  if (!m.Save(path.c_str())) abort();
  std::string saved = ReadBack(path);
  MYDATA back;
  if (!back.Load(path.c_str())) abort();
  // The save gives a last line without its end CR LF, so the file read back
  // is the input so ended; a line splits at its last "|", so a name's own
  // "|" survives the trip.
  std::string ended(reinterpret_cast<const char*>(data), size);
  if (size && data[size - 1] != '\n') ended += "\r\n";
  WriteScratch(path, reinterpret_cast<const uint8_t*>(ended.data()), ended.size());
  MYDATA want;
  if (!want.Load(path.c_str())) abort();
  if (!SameRules(back, want) || back.KeptLines() != want.KeptLines()) abort();
  // Of an input that had its line ends, the save saves again to the same bytes.
  if (!back.Save(path.c_str())) abort();
  if (ended.size() == size && ReadBack(path) != saved) abort();
  return 0;
}
