#include "platform/linux_kernel/proc_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/linux_kernel/proc_text.h"

namespace qv {

int ProcFolder() {
  static const int folder = open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return folder;
}

// Without the cost of a formatted print: this runs for every process of
// every pass.
void ProcPath(char* out, pid_t pid, const char* leaf) {
  char digits[16];
  int n = 0;
  unsigned v = static_cast<unsigned>(pid);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (ProcFolder() < 0) {
    memcpy(out, "/proc/", 6);
    out += 6;
  }
  while (n) *out++ = digits[--n];
  *out++ = '/';
  strcpy(out, leaf);
}

bool ReadSmallFile(const char* path, std::string* text) {
  int fd = openat(ProcFolder(), path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  char buf[4096];
  for (;;) {
    ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text->append(buf, static_cast<size_t>(got));
  }
  close(fd);
  return true;
}

namespace {

// The mapped file's name: the kernel's " (deleted)" mark goes only when the
// named file is not the one mapped.
std::string MappedName(const MapsLine& line) {
  if (!EndsDeleted(line.path.data(), line.path.size())) return line.path;
  struct stat st;
  if (stat(line.path.c_str(), &st) == 0 && st.st_ino == line.inode && major(st.st_dev) == line.major &&
      minor(st.st_dev) == line.minor)
    return line.path;
  return line.path.substr(0, line.path.size() - kDeletedLength);
}

}  // namespace

bool ReadMappedModules(pid_t pid, const std::string& exe, std::vector<ModuleInfo>* modules) {
  char path[48];
  ProcPath(path, pid, "maps");
  std::string maps;
  if (!ReadSmallFile(path, &maps)) return false;
  struct Seen {
    uintptr_t base;
    std::string path;
    bool executable;
  };
  std::vector<Seen> seen;
  for (const MapsLine& line : ReadMapsText(maps.data(), maps.size())) {
    std::string file = MappedName(line);
    bool known = false;
    for (Seen& s : seen)
      if (s.path == file) {
        s.executable |= line.executable;
        if (line.start < s.base) s.base = line.start;
        known = true;
        break;
      }
    if (!known) seen.push_back(Seen{line.start, file, line.executable});
  }
  modules->clear();
  for (const Seen& s : seen)
    if (s.executable && s.path != exe) modules->push_back(ModuleInfo{reinterpret_cast<HMODULE>(s.base), s.path});
  return true;
}

bool ListThreads(pid_t pid, std::vector<pid_t>* tids, int* task, ino_t* folder) {
  char path[48];
  ProcPath(path, pid, "task");
  int fd = openat(ProcFolder(), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  tids->clear();
  alignas(dirent64) char buf[4096];
  for (;;) {
    ssize_t got = getdents64(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const dirent64* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      tids->push_back(static_cast<pid_t>(atoi(e->d_name)));
    }
  }
  if (tids->empty()) {
    close(fd);
    return false;
  }
  if (task) {
    struct stat st;
    if (fstat(fd, &st) == 0) {
      *task = fd;
      *folder = st.st_ino;
      return true;
    }
    *task = -1;
  }
  close(fd);
  return true;
}

bool ListThreads(pid_t pid, std::vector<pid_t>* tids) { return ListThreads(pid, tids, nullptr, nullptr); }

bool StatTaskFolder(pid_t pid, ino_t* folder, uid_t* owner, int* threads) {
  char path[48];
  ProcPath(path, pid, "task");
  struct stat st;
  // Two links and one for each thread; a process with none left is gone.
  if (fstatat(ProcFolder(), path, &st, 0) != 0 || st.st_nlink < 3) return false;
  *folder = st.st_ino;
  *owner = st.st_uid;
  *threads = static_cast<int>(st.st_nlink - 2);
  return true;
}

}  // namespace qv
