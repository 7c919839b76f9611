// Who besides this process's user may change a file: what the rules of a copy
// that acts for every user may come from. Over lstat, owner and mode.
#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/linux_kernel/credentials.h"
#include "platform/linux_kernel/errors.h"
#include "platform/win.h"

namespace {

std::string UserName(uid_t uid) {
  char buf[1024];
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  return "?";
}

std::string GroupName(gid_t gid) {
  char buf[1024];
  struct group gr, *found = nullptr;
  if (getgrgid_r(gid, &gr, buf, sizeof buf, &found) == 0 && found) return found->gr_name;
  return "?";
}

}  // namespace

BOOL ActsForOtherUsers(void) {
  qv::Credentials own = qv::OwnCredentials(std::chrono::steady_clock::now());
  return own.euid == 0 || own.sysNice;
}

BOOL OthersMayWrite(LPCSTR name, BOOL* others, LPSTR who, DWORD room) {
  struct stat st;
  if (!name || !others || lstat(name, &st) != 0) {
    SetLastError(name && others ? qv::ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uid_t self = geteuid();
  // Root's own group (gid 0) has only the members root gives it.
  bool other =
      (st.st_uid != 0 && st.st_uid != self) || (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0);
  // A link's own mode says nothing: what it leads to is not followed here.
  if (S_ISLNK(st.st_mode)) other = st.st_uid != 0 && st.st_uid != self;
  *others = other ? TRUE : FALSE;
  if (who && room) {
    snprintf(who, room, "owner %s %u, group %s %u, mode %o", UserName(st.st_uid).c_str(),
             static_cast<unsigned>(st.st_uid), GroupName(st.st_gid).c_str(), static_cast<unsigned>(st.st_gid),
             static_cast<unsigned>(st.st_mode & 07777));
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
