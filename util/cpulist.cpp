/*
 * Turns processor masks into list text and back; with a comma as separator the parser reads back
 * what the formatter writes, except the empty text of a zero mask.
 */
#include "util/cpulist.h"

#include <string.h>

#include "platform/cpu_list_reader.h"

std::string FormatCpuList(DWORD mask, const char* sep) {
  std::string out;
  int i = 0;
  while (i < 32) {
    if (!((mask >> i) & 1)) {
      i++;
      continue;
    }
    // The run stops at bit 31, since a shift by 32 is undefined; mask 0x10F gives "0-3,8".
    int last = i;
    while (last + 1 < 32 && ((mask >> (last + 1)) & 1)) last++;
    if (!out.empty()) out += sep ? sep : ",";
    out += std::to_string(i);
    if (last > i) out += "-" + std::to_string(last);
    i = last + 1;
  }
  return out;
}

bool ParseCpuList(const char* text, DWORD* mask) {
  if (!text) return false;
  qv::CpuListReader list(text, text + strlen(text), true);
  DWORD m = 0;
  do {
    unsigned long long first, last;
    if (!list.Item(31, &first, &last) || last < first) return false;
    for (unsigned long long i = first; i <= last; i++) m |= (DWORD)1 << i;
  } while (list.Comma());
  if (!list.AtEnd()) return false;
  *mask = m;
  return true;
}
