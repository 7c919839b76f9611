#include "platform/linux_kernel/errors.h"

#include <errno.h>

namespace qv {
namespace {

DWORD CommonErrorOf(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:  // as Windows refuses a folder opened as a file
    case EROFS:
    case ETXTBSY:
    case EBADF:
      return ERROR_ACCESS_DENIED;
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
    case ENOTEMPTY:
      return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      // Not "permission denied": a socket where a file belongs, a device
      // that went away and the like must read as what they are.
      if (err > 0 && static_cast<DWORD>(err) < kErrnoCodesEnd - kErrnoCodes)
        return kErrnoCodes + static_cast<DWORD>(err);
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace

DWORD ErrorFromErrno(int err, std::initializer_list<ErrnoCode> own, DWORD otherwise) {
  for (const ErrnoCode& c : own)
    if (c.err == err) return c.code;
  return otherwise != ERROR_SUCCESS ? otherwise : CommonErrorOf(err);
}

void SetLastErrorFromErrno(int err, std::initializer_list<ErrnoCode> own, DWORD otherwise) {
  SetLastError(ErrorFromErrno(err, own, otherwise));
}

}  // namespace qv
