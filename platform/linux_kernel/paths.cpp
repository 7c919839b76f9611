// Names made full against the current folder.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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
  qv::SetLastErrorFromErrno(errno,
                            {{ENOTDIR, ERROR_DIRECTORY}, {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED}},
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
  if (path.size() > sizeof kDeleted - 1 &&
      path.compare(path.size() - (sizeof kDeleted - 1), std::string::npos, kDeleted) == 0)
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

// The handle table keeps no name and no descriptor for anyone outside the
// file code, so the descriptor is found by the file's identity among this
// process's own. Two of them on the same file under different names (hard
// links) cannot be told apart: that is refused, never guessed.
DWORD GetFinalPathNameByHandleA(HANDLE h, LPSTR buf, DWORD size, DWORD flags) {
  BY_HANDLE_FILE_INFORMATION info;
  if (flags != 0 || (size && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!GetFileInformationByHandle(h, &info)) return 0;
  if (info.nNumberOfLinks == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) {
    qv::SetLastErrorFromErrno(errno);
    return 0;
  }
  std::string found;
  bool twice = false;
  while (struct dirent* d = readdir(fds)) {
    char* end = nullptr;
    long fd = strtol(d->d_name, &end, 10);
    struct stat st;
    if (*end || end == d->d_name || fd == dirfd(fds) || fstat(static_cast<int>(fd), &st) != 0) continue;
    uint64_t dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
    if (static_cast<DWORD>(dev ^ (dev >> 32)) != info.dwVolumeSerialNumber ||
        static_cast<DWORD>(ino >> 32) != info.nFileIndexHigh || static_cast<DWORD>(ino) != info.nFileIndexLow)
      continue;
    std::string link = std::string("/proc/self/fd/") + d->d_name;
    std::vector<char> name(PATH_MAX + 1);
    ssize_t n = readlink(link.c_str(), name.data(), name.size());
    if (n <= 0 || static_cast<size_t>(n) >= name.size() || name[0] != '/') continue;
    std::string path(name.data(), static_cast<size_t>(n));
    if (!found.empty() && found != path) twice = true;
    found = path;
  }
  closedir(fds);
  if (found.empty() || twice) {
    SetLastError(found.empty() ? ERROR_FILE_NOT_FOUND : ERROR_NOT_SUPPORTED);
    return 0;
  }
  if (found.size() + 1 > size) return static_cast<DWORD>(found.size() + 1);
  memcpy(buf, found.c_str(), found.size() + 1);
  return static_cast<DWORD>(found.size());
}
