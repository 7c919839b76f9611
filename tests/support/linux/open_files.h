// This process's open files as /proc/self/fd shows them, for tests that check
// what a call leaves open or which file a system call was given.
#pragma once

#include <dirent.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qvtest {

// What the file open as fd is (a path, "pipe:[...]" and the like); empty
// when fd is not open.
inline std::string OpenFilePath(int fd) {
  char link[64], buf[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The numbers of the open files, the listing's own left out.
inline std::vector<int> OpenFileNumbers() {
  std::vector<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return fds;
  const int own = dirfd(d);
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.' && atoi(e->d_name) != own) fds.push_back(atoi(e->d_name));
  closedir(d);
  return fds;
}

}  // namespace qvtest
