// Snapshots of the process list: each process's id, parent, thread count and
// file name, as one reading of /proc/PID/stat each; and of every thread, from
// each process's task folder.
#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux_kernel/handles.h"
#include "platform/linux_kernel/proc_files.h"
#include "platform/win.h"

namespace qv {
namespace {

class Snapshot : public KernelObject {
 public:
  std::vector<PROCESSENTRY32> entries;
  std::vector<THREADENTRY32> threads;
  size_t next = 0, nextThread = 0;
};

// "pid (comm) state ppid ... num_threads ...": the name may hold spaces and
// parentheses, so the fields are counted from its last ')'.
bool ReadStat(DWORD pid, PROCESSENTRY32* entry) {
  char path[48];
  ProcPath(path, static_cast<pid_t>(pid), "stat");
  std::string text;
  if (!ReadSmallFile(path, &text)) return false;
  size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  // Fields after the name, from 3 (state): ppid is 4, num_threads 20.
  const char* p = text.c_str() + close + 1;
  long ppid = -1, threads = -1;
  for (int field = 3; field <= 20 && *p; field++) {
    while (*p == ' ') p++;
    if (field == 4) ppid = strtol(p, nullptr, 10);
    if (field == 20) threads = strtol(p, nullptr, 10);
    while (*p && *p != ' ') p++;
  }
  if (ppid < 0 || threads < 0) return false;
  memset(entry, 0, sizeof *entry);
  entry->dwSize = sizeof *entry;
  entry->th32ProcessID = pid;
  entry->th32ParentProcessID = static_cast<DWORD>(ppid);
  entry->cntThreads = static_cast<DWORD>(threads);
  size_t n = close - open - 1;
  if (n >= sizeof entry->szExeFile) n = sizeof entry->szExeFile - 1;
  memcpy(entry->szExeFile, text.data() + open + 1, n);
  return true;
}

BOOL Step(HANDLE h, LPPROCESSENTRY32 entry, bool first) {
  if (!entry || entry->dwSize < sizeof *entry) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Snapshot> snap = ObjectOf<Snapshot>(h);
  if (!snap) return FALSE;
  if (first) snap->next = 0;
  if (snap->next >= snap->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *entry = snap->entries[snap->next++];
  return TRUE;
}

BOOL StepThread(HANDLE h, LPTHREADENTRY32 entry, bool first) {
  if (!entry || entry->dwSize < sizeof *entry) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Snapshot> snap = ObjectOf<Snapshot>(h);
  if (!snap) return FALSE;
  if (first) snap->nextThread = 0;
  if (snap->nextThread >= snap->threads.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *entry = snap->threads[snap->nextThread++];
  return TRUE;
}

void AddThreads(DWORD pid, Snapshot* snap) {
  std::vector<pid_t> tids;
  if (!ListThreads(static_cast<pid_t>(pid), &tids)) return;
  for (pid_t tid : tids) {
    THREADENTRY32 t;
    memset(&t, 0, sizeof t);
    t.dwSize = sizeof t;
    t.th32ThreadID = static_cast<DWORD>(tid);
    t.th32OwnerProcessID = pid;
    snap->threads.push_back(t);
  }
}

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD) {
  if (!(flags & (TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto snap = std::make_shared<Snapshot>();
  DIR* proc = opendir("/proc");
  if (!proc) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  while (dirent* e = readdir(proc)) {
    const char* p = e->d_name;
    if (*p < '1' || *p > '9') continue;
    char* end;
    unsigned long id = strtoul(p, &end, 10);
    if (*end || id > 0x7FFFFFFFul) continue;
    PROCESSENTRY32 entry;
    // A process that ended since the listing is no longer in the snapshot.
    if ((flags & TH32CS_SNAPPROCESS) && ReadStat(static_cast<DWORD>(id), &entry)) snap->entries.push_back(entry);
    if (flags & TH32CS_SNAPTHREAD) AddThreads(static_cast<DWORD>(id), snap.get());
  }
  closedir(proc);
  HANDLE h = InsertHandle(std::move(snap));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return Step(snapshot, entry, true); }
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return Step(snapshot, entry, false); }
BOOL Thread32First(HANDLE snapshot, LPTHREADENTRY32 entry) { return StepThread(snapshot, entry, true); }
BOOL Thread32Next(HANDLE snapshot, LPTHREADENTRY32 entry) { return StepThread(snapshot, entry, false); }
