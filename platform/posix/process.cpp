// Processes on Linux: a process handle is a pid and the rights it was opened
// with; its mask is the union of its threads' masks.
#include "platform/posix/process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win.h"

namespace qv {

void ProcessObject::KeepModules(std::vector<ModuleInfo> modules) {
  std::lock_guard<std::mutex> g(lock_);
  modules_ = std::move(modules);
}

bool ProcessObject::FindModule(HMODULE handle, std::string* path) {
  std::lock_guard<std::mutex> g(lock_);
  for (const ModuleInfo& m : modules_)
    if (m.handle == handle) {
      *path = m.path;
      return true;
    }
  return false;
}

void ProcessObject::KeepMainPath(std::string path, bool refused) {
  std::lock_guard<std::mutex> g(lock_);
  mainState_ = refused ? kRefused : kKnown;
  mainPath_ = std::move(path);
}

bool ProcessObject::MainPath(std::string* path) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (mainState_ == kKnown) {
      *path = mainPath_;
      return true;
    }
    if (mainState_ == kRefused) return false;
  }
  if (!ReadExePath(pid_, path)) return false;
  KeepMainPath(*path, false);
  return true;
}

namespace {

// "/proc/<pid>/<leaf>" without the cost of a formatted print: this runs for
// every process of every pass.
void ProcPath(char* out, pid_t pid, const char* leaf) {
  char digits[16];
  int n = 0;
  unsigned v = static_cast<unsigned>(pid);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  memcpy(out, "/proc/", 6);
  out += 6;
  while (n) *out++ = digits[--n];
  *out++ = '/';
  strcpy(out, leaf);
}

const char kDeleted[] = " (deleted)";

void StripDeleted(std::string* path) {
  const size_t n = sizeof(kDeleted) - 1;
  if (path->size() > n && path->compare(path->size() - n, n, kDeleted) == 0)
    path->resize(path->size() - n);
}

bool HasSysNice() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  return (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
}

// The kernel lets a caller change another process's affinity when its
// effective user is the target's real or effective user, or with CAP_SYS_NICE.
bool MayChange(pid_t pid) {
  char path[48];
  ProcPath(path, pid, "status");
  std::string status;
  if (!ReadSmallFile(path, &status)) return false;
  size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  char* end;
  const char* p = status.c_str() + at + 5;
  unsigned long real = strtoul(p, &end, 10);
  unsigned long effective = strtoul(end, &end, 10);
  uid_t me = geteuid();
  if (me == real || me == effective) return true;
  return HasSysNice();
}

// Rights that only read the process.
constexpr DWORD kReadRights = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | 0x1000 /* limited query */ |
                              0x100000 /* synchronize */;

}  // namespace

bool ReadSmallFile(const char* path, std::string* text) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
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

bool ReadExePath(pid_t pid, std::string* path) {
  char link[48];
  ProcPath(link, pid, "exe");
  char buf[4096];
  ssize_t n = readlink(link, buf, sizeof buf);
  if (n <= 0) return false;
  path->assign(buf, static_cast<size_t>(n));
  StripDeleted(path);
  return true;
}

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
  size_t pos = 0;
  while (pos < maps.size()) {
    size_t eol = maps.find('\n', pos);
    if (eol == std::string::npos) eol = maps.size();
    std::string line = maps.substr(pos, eol - pos);
    pos = eol + 1;
    // start-end perms offset dev inode path
    size_t slash = line.find(" /");
    if (slash == std::string::npos) continue;
    std::string file = line.substr(line.find_first_not_of(' ', slash));
    StripDeleted(&file);
    uintptr_t base = strtoull(line.c_str(), nullptr, 16);
    size_t perms = line.find(' ');
    bool executable = perms != std::string::npos && perms + 3 < line.size() && line[perms + 3] == 'x';
    bool known = false;
    for (Seen& s : seen)
      if (s.path == file) {
        s.executable |= executable;
        if (base < s.base) s.base = base;
        known = true;
        break;
      }
    if (!known) seen.push_back(Seen{base, file, executable});
  }
  modules->clear();
  for (const Seen& s : seen)
    if (s.executable && s.path != exe)
      modules->push_back(ModuleInfo{reinterpret_cast<HMODULE>(s.base), s.path});
  return true;
}

bool ListThreads(pid_t pid, std::vector<pid_t>* tids) {
  char path[48];
  ProcPath(path, pid, "task");
  DIR* dir = opendir(path);
  if (!dir) return false;
  tids->clear();
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    tids->push_back(static_cast<pid_t>(atoi(e->d_name)));
  }
  closedir(dir);
  return !tids->empty();
}

DWORD OnlineProcessorMask(DWORD* count) {
  DWORD mask = 0;
  std::string online;
  if (ReadSmallFile("/sys/devices/system/cpu/online", &online)) {
    // "0-3,5,8-9"
    const char* p = online.c_str();
    while (*p >= '0' && *p <= '9') {
      char* end;
      unsigned long first = strtoul(p, &end, 10), last = first;
      if (*end == '-') last = strtoul(end + 1, &end, 10);
      for (unsigned long cpu = first; cpu <= last && cpu < 32; ++cpu) mask |= 1u << cpu;
      p = *end == ',' ? end + 1 : end;
    }
  }
  if (!mask) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1) n = 1;
    mask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
  }
  if (count) *count = static_cast<DWORD>(__builtin_popcount(mask));
  return mask;
}

}  // namespace qv

using namespace qv;

HANDLE OpenProcess(DWORD access, BOOL, DWORD pid) {
  if (pid == 0 || pid > 0x7FFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pid_t p = static_cast<pid_t>(pid);
  auto object = std::make_shared<ProcessObject>(p, access);
  if (access & ~kReadRights) {
    if (!MayChange(p)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
  } else {
    // Existence is all that reading needs, so another user's process and a
    // kernel thread still open, with no path. Reading the path first answers
    // both questions with one call for nearly every process.
    std::string path;
    if (ReadExePath(p, &path)) {
      object->KeepMainPath(std::move(path), false);
    } else if (kill(p, 0) == 0 || errno != ESRCH) {
      object->KeepMainPath(std::string(), true);
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HANDLE h = InsertHandle(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  std::shared_ptr<ProcessObject> object = LookupHandleAs<ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!object->Allows(PROCESS_QUERY_INFORMATION) && !object->Allows(0x1000)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<pid_t> tids;
  if (!ListThreads(object->pid(), &tids)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD mask = 0;
  bool any = false;
  for (pid_t tid : tids) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid, sizeof set, &set) != 0) continue;  // the thread ended
    any = true;
    for (int cpu = 0; cpu < 32; ++cpu)
      if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
  }
  if (!any) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!processMask || !systemMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *processMask = mask;
  *systemMask = OnlineProcessorMask(nullptr);
  return TRUE;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
