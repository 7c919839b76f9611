// Named mutexes across the user's processes. A name is a file in the
// runtime folder; every holder keeps a shared lock on its first byte for as
// long as it holds a handle, so the name exists while anyone holds it.
// Open-file-description locks: they belong to the handle, not the process.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/posix/errors.h"
#include "platform/posix/handles.h"
#include "platform/posix/runtime.h"
#include "platform/win.h"

namespace qv {
namespace {

class MutexObject : public KernelObject {
 public:
  explicit MutexObject(int fd) : fd_(fd) {}
  ~MutexObject() override { close(fd_); }

 private:
  int fd_;
};

bool Lock(int fd, short type, bool wait) {
  struct flock l = {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = 0;
  l.l_len = 1;
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Bytes that could not stand in a file name, or that would make two names
// one, are written as %XX.
std::string FileNameOf(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "mutex-";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    unsigned char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (initialOwner || !name || !*name) {
    SetLastError(initialOwner ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (strlen(name) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::string folder;
  DWORD error = 0;
  if (!RuntimeFolder(&folder, &error)) {
    SetLastError(error);
    return nullptr;
  }
  std::string path = folder + "/" + FileNameOf(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastErrorFromErrno(errno, {{ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}}, ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Alone when nobody else holds a lock: the exclusive lock is had at once.
  // Otherwise wait for a shared one (a creator holds the exclusive one only
  // for a moment), then try to make it exclusive: the others may have gone.
  bool alone = Lock(fd, F_WRLCK, false);
  if (!alone) {
    if (!Lock(fd, F_RDLCK, true)) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    alone = Lock(fd, F_WRLCK, false);
  }
  if (alone && !Lock(fd, F_RDLCK, false)) {  // converted in place, never let go
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE h = InsertHandle(std::make_shared<MutexObject>(fd));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(alone ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}
