// The reader of /proc/PID/maps on arbitrary bytes: every mapping it keeps is
// named by an absolute path from one line of the input, and written back in
// the kernel's form it reads back the same.
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/linux_kernel/proc_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<qv::MapsLine> lines = qv::ReadMapsText(input.data(), input.size());
  std::string again;
  for (const qv::MapsLine& l : lines) {
    if (l.path.empty() || l.path[0] != '/' || l.path.find('\n') != std::string::npos) abort();
    if (input.find(l.path) == std::string::npos) abort();
    char head[160];
    snprintf(head, sizeof head, "%" PRIxPTR "-%" PRIxPTR " r-%cp 00000000 %02x:%02x %llu    ", l.start, l.start,
             l.executable ? 'x' : '-', l.major, l.minor, l.inode);
    again += head + l.path + "\n";
  }
  std::vector<qv::MapsLine> back = qv::ReadMapsText(again.data(), again.size());
  if (back.size() != lines.size()) abort();
  for (size_t i = 0; i < lines.size(); ++i) {
    const qv::MapsLine &a = lines[i], &b = back[i];
    if (a.start != b.start || a.executable != b.executable || a.major != b.major || a.minor != b.minor ||
        a.inode != b.inode || a.path != b.path)
      abort();
  }
  return 0;
}
