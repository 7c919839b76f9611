// Listing a folder: "FOLDER/*" (or "FOLDER\*") alone, every name in it but
// "." and "..", in the order the file system gives.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/linux_kernel/errors.h"
#include "platform/linux_kernel/handles.h"
#include "platform/win.h"

namespace qv {
namespace {

// Owns the folder stream. FindNextFileA holds a reference while it reads, so a FindClose on
// another thread cannot close the stream under it.
class Search : public KernelObject {
 public:
  ~Search() override {
    // Null when opendir failed, as the object is made first.
    if (dir) closedir(dir);
  }
  DIR* dir = nullptr;
};

// The next name that fits the caller's room; false at the end, with
// ERROR_NO_MORE_FILES.
bool Next(Search* search, LPWIN32_FIND_DATAA data) {
  for (;;) {
    // readdir returns null both at the end and on failure; only a cleared errno tells them apart.
    errno = 0;
    dirent* e = readdir(search->dir);
    if (!e) {
      SetLastError(errno ? ErrorFromErrno(errno) : ERROR_NO_MORE_FILES);
      return false;
    }
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    size_t n = strlen(e->d_name);
    // A name exactly as long as the array is skipped too, as its ending null would not fit.
    if (n >= sizeof data->cFileName) continue;  // no Windows name is that long
    memset(data, 0, sizeof *data);
    memcpy(data->cFileName, e->d_name, n + 1);
    struct stat st;
    // Some file systems leave the type unknown, and only then is a stat paid for. A link to a
    // folder counts as a normal file either way.
    bool folder = e->d_type == DT_DIR ||
                  (e->d_type == DT_UNKNOWN && fstatat(dirfd(search->dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISDIR(st.st_mode));
    data->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    return true;
  }
}

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  size_t n = pattern ? strlen(pattern) : 0;
  if (!data || n < 2 || pattern[n - 1] != '*' || (pattern[n - 2] != '/' && pattern[n - 2] != '\\')) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder(pattern, n - 1);
  auto search = std::make_shared<Search>();
  search->dir = opendir(folder.c_str());
  if (!search->dir) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (!Next(search.get(), data)) {
    // A folder with nothing to list fails the first call with another code than the end of a
    // listing; read errors pass unchanged.
    if (GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = InsertHandle(std::move(search));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  std::shared_ptr<Search> search = ObjectOf<Search>(h);
  if (!search) return FALSE;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Next(search.get(), data) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE h) {
  // CloseHandle takes a handle of any kind, so the type is checked first.
  if (!ObjectOf<Search>(h)) return FALSE;
  return CloseHandle(h);
}
