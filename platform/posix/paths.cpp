// Names made full against the current folder.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win.h"

// Makes a name absolute by text alone: the current folder goes before a relative name, then empty,
// "." and ".." parts are folded without asking the disk, so symbolic links are not followed.
// SetCurrentDirectoryA changes the process-wide folder that later relative names start from.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* filePart) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string whole;
  if (name[0] != '/') {
    std::vector<char> cwd(256);
    // ERANGE means only that the buffer is too small, so it doubles: 256, 512 and on.
    while (!getcwd(cwd.data(), cwd.size())) {
      if (errno != ERANGE) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return 0;
      }
      cwd.resize(cwd.size() * 2);
    }
    whole = cwd.data();
    whole += '/';
  }
  whole += name;

  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= whole.size()) {
    size_t slash = whole.find('/', at);
    if (slash == std::string::npos) slash = whole.size();
    std::string part = whole.substr(at, slash - at);
    if (part == "..") {
      // At the root ".." has nothing to remove: "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string full;
  for (const std::string& p : parts) full += "/" + p;
  if (full.empty()) full = "/";
  // A name that ends in a slash names a folder, and keeps its slash.
  if (whole.back() == '/' && full != "/") full += '/';

  // The terminating NUL is counted only when nothing is written: "/a/b" returns 5 for size 4, but
  // 4 once it fits.
  if (full.size() + 1 > size || !buf) return static_cast<DWORD>(full.size() + 1);
  memcpy(buf, full.c_str(), full.size() + 1);
  if (filePart) {
    char* last = strrchr(buf, '/');
    *filePart = last && last[1] ? last + 1 : nullptr;
  }
  return static_cast<DWORD>(full.size());
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  if (chdir(name) == 0) return TRUE;
  switch (errno) {
    case ENOTDIR:
      SetLastError(ERROR_DIRECTORY);
      break;
    case EACCES:
    case EPERM:
      SetLastError(ERROR_ACCESS_DENIED);
      break;
    // ENOENT lands here too.
    default:
      SetLastError(ERROR_PATH_NOT_FOUND);
  }
  return FALSE;
}
