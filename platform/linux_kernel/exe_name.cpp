#include "platform/linux_kernel/exe_name.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux_kernel/kernel_threads.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/proc_text.h"

namespace qv {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The device of anonymous memory files, learnt from one of our own.
dev_t MemfdDevice(bool* known) {
  static const struct Probe {
    bool known = false;
    dev_t dev = 0;
    Probe() {
      int fd = memfd_create("qv-probe", MFD_CLOEXEC);
      struct stat st;
      if (fd >= 0 && fstat(fd, &st) == 0) known = true, dev = st.st_dev;
      if (fd >= 0) close(fd);
    }
  } probe;
  *known = probe.known;
  return probe.dev;
}

// The link's text as a path. `link` is the /proc name it was read from, whose
// stat is the image itself. The kernel marks a removed file with " (deleted)",
// but a file may be called that: the mark goes only when the path does not
// lead to the image.
bool NameImage(const char* link, const char* text, size_t n, const ExeLinkMarks& marks, std::string* path) {
  if (!marks.absolute) return false;
  if (!marks.deletedMark && !marks.memfdName) {
    path->assign(text, n);
    return true;
  }
  struct stat image;
  if (fstatat(ProcFolder(), link, &image, 0) != 0) return false;  // the process ended
  bool known;
  dev_t memfd = MemfdDevice(&known);
  if (marks.memfdName && known && image.st_dev == memfd) return false;  // no file
  path->assign(text, n);
  struct stat named;
  if (marks.deletedMark && !(stat(path->c_str(), &named) == 0 && SameFile(named, image)))
    path->resize(n - kDeletedLength);
  return true;
}

// After the main thread has ended the process's own link reads as nothing;
// its live threads still have theirs.
ExeName NameFromThreads(pid_t pid, std::string* path, bool* there) {
  char dir[48];
  ProcPath(dir, pid, "task");
  // Kernel threads, most of the nameless, have no process group: one cheap
  // call spares them the listing, and tells that the process is there.
  pid_t group = getpgid(pid);
  if (there) *there = group >= 0;
  if (group == 0) KnownKernelThreads().Keep(pid);
  if (group <= 0) return ExeName::kUnread;
  int fd = openat(ProcFolder(), dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* tasks = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!tasks) {
    if (fd >= 0) close(fd);
    return ExeName::kUnread;
  }
  ExeName result = ExeName::kUnread;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    if (static_cast<pid_t>(atoi(e->d_name)) == pid) continue;
    result = NameExeLink((std::string(dir) + "/" + e->d_name + "/exe").c_str(), path);
    if (result == ExeName::kNamed) break;
  }
  closedir(tasks);
  return result;
}

}  // namespace

ExeName NameExeLink(const char* link, std::string* path) {
  char buf[4096];
  ssize_t n = readlinkat(ProcFolder(), link, buf, sizeof buf);
  if (n <= 0) return ExeName::kUnread;
  if (static_cast<size_t>(n) >= sizeof buf) return ExeName::kNoFile;  // cut
  const size_t length = static_cast<size_t>(n);
  return NameImage(link, buf, length, MarksOfExeLink(buf, length), path) ? ExeName::kNamed : ExeName::kNoFile;
}

bool ReadExePath(pid_t pid, std::string* path, bool* there) {
  if (KnownKernelThreads().Still(pid)) {  // no image, and there
    if (there) *there = true;
    return false;
  }
  char own[48];
  ProcPath(own, pid, "exe");
  ExeName name = NameExeLink(own, path);
  if (there) *there = name == ExeName::kUnread && errno == EACCES;
  // Another user's process (EACCES) has no other way in; a kernel thread or a
  // process whose main thread ended (ENOENT) is asked through its threads.
  if (name == ExeName::kUnread && errno == ENOENT) name = NameFromThreads(pid, path, there);
  return name == ExeName::kNamed;
}

}  // namespace qv
