/*
 * Turns the working folder's full path into a short name of fixed length: FullPathOf gets the
 * path, KeyOf hashes it, and the two public keys differ only in folding the letters first.
 */
#include "services/folder.h"

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "platform/ascii.h"
#include "platform/win.h"

BOOL FullPathOf(const char* name, std::string* out) {
  std::vector<char> full(MAX_PATH);
  DWORD n = GetFullPathNameA(name, (DWORD)full.size(), full.data(), NULL);
  if (n >= full.size()) {  // the size it needs, with its terminator
    // A path that needs 300 bytes makes the first call return 300, and the second try gets 301.
    full.resize(n + 1);
    n = GetFullPathNameA(name, (DWORD)full.size(), full.data(), NULL);
  }
  if (n == 0 || n >= full.size()) {
    if (n != 0) SetLastError(ERROR_FILENAME_EXCED_RANGE);  // grew between the two tries
    return FALSE;
  }
  out->assign(full.data(), n);
  return TRUE;
}

namespace {

std::string KeyOf(bool fold) {
  std::string folder;
  if (!FullPathOf(".", &folder)) return "";
  // 64-bit FNV-1a: separate processes agree on the name only while they hash the same way.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : folder) {
    if (fold) c = (unsigned char)FoldAscii((char)c);
    h = (h ^ c) * 0x100000001b3ull;
  }
  char name[32];
  snprintf(name, sizeof name, "Quorvane-%016llx", (unsigned long long)h);
  return name;
}

}  // namespace

std::string FolderKey() { return KeyOf(true); }
std::string UnfoldedFolderKey() { return KeyOf(false); }
