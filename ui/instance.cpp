// One copy of the program per working folder: two would each rewrite the
// folder's data.txt with their own rules.
#include <string>
#include <vector>

#include "ui/ui.h"

UINT showRequest;

namespace {

// The folder's full path with ASCII letters folded, as paths are compared
// everywhere else, hashed into a name for the mutex and the message.
std::string FolderName() {
  std::vector<char> full(MAX_PATH);
  DWORD n = GetFullPathNameA(".", (DWORD)full.size(), full.data(), NULL);
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameA(".", (DWORD)full.size(), full.data(), NULL);
  }
  if (n == 0 || n >= full.size()) return "";
  unsigned long long h = 14695981039346656037ull;
  for (DWORD i = 0; i < n; i++) {
    unsigned char c = (unsigned char)full[i];
    if (c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
    h = (h ^ c) * 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = "Quorvane-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 15];
  return name;
}

}  // namespace

bool AnotherCopyRuns(bool askToShow) {
  std::string name = FolderName();
  if (name.empty()) return false;
  showRequest = RegisterWindowMessageA(name.c_str());
  // Held to the end of the process; the system lets it go then, also after
  // a crash. One that cannot be made leaves the question open: run.
  HANDLE held = CreateMutexA(NULL, FALSE, name.c_str());
  if (!held || GetLastError() != ERROR_ALREADY_EXISTS) return false;
  CloseHandle(held);
  if (!askToShow) return true;
  // The running copy may take the foreground that this start was given.
  AllowSetForegroundWindow(ASFW_ANY);
  if (showRequest) PostMessageA(HWND_BROADCAST, showRequest, 0, 0);
  return true;
}
