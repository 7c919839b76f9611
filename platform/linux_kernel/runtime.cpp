#include "platform/linux_kernel/runtime.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux_kernel/errors.h"

namespace qv {
namespace {

// Made if absent; a link, another user's folder or one that others may
// enter is refused, since what is in it decides who may talk to us.
bool OwnFolder(const std::string& path, DWORD* error) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    *error = ErrorFromErrno(errno, {{EACCES, ERROR_ACCESS_DENIED}}, ERROR_PATH_NOT_FOUND);
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
  close(fd);
  if (!ok) *error = ERROR_ACCESS_DENIED;
  return ok;
}

}  // namespace

bool RuntimeFolder(std::string* path, DWORD* error) {
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    struct stat st;
    // The session's folder belongs to the user who runs us only when no
    // other user's session was inherited (sudo keeps the variable).
    if (lstat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0) {
      *path = std::string(xdg) + "/qv";
      return OwnFolder(*path, error);
    }
  }
  *path = "/tmp/qv-" + std::to_string(geteuid());
  return OwnFolder(*path, error);
}

}  // namespace qv
