// Names made full against the current folder.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux_kernel/errors.h"
#include "platform/win.h"

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* filePart) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string whole;
  if (name[0] != '/') {
    std::vector<char> cwd(256);
    while (!getcwd(cwd.data(), cwd.size())) {
      if (errno != ERANGE) {
        qv::SetLastErrorFromErrno(errno, {{ENOENT, ERROR_PATH_NOT_FOUND}}, ERROR_ACCESS_DENIED);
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
  qv::SetLastErrorFromErrno(errno, {{ENOTDIR, ERROR_DIRECTORY}, {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED}},
                            ERROR_PATH_NOT_FOUND);
  return FALSE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size) {
  if (module) {  // the program's own file only
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::vector<char> link(4096);
  ssize_t n;
  while ((n = readlink("/proc/self/exe", link.data(), link.size())) == static_cast<ssize_t>(link.size()))
    link.resize(link.size() * 2);
  if (n <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::string path(link.data(), static_cast<size_t>(n));
  const char kDeleted[] = " (deleted)";
  if (path.size() > sizeof kDeleted - 1 && path.compare(path.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0)
    path.resize(path.size() - (sizeof kDeleted - 1));
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Cut to the buffer, which then holds no terminator, as on Windows XP.
  if (path.size() >= size) {
    memcpy(buf, path.data(), size);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buf, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}
