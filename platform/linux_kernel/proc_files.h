// The files of /proc that the process operations read, looked up from /proc
// held open.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/linux_kernel/handles.h"

namespace qv {

// /proc held open, so that the names a pass asks for by the thousand are
// looked up from it, one step shorter. -1 when it cannot be opened: names
// are then written whole, and the calls that take a folder ignore it.
int ProcFolder();
// "<pid>/<leaf>" below ProcFolder() (or "/proc/<pid>/<leaf>"); out has room
// for 48 bytes.
void ProcPath(char* out, pid_t pid, const char* leaf);

// Reads a whole small file of /proc or /sys, a relative path taken from
// /proc; false when it cannot be opened.
bool ReadSmallFile(const char* path, std::string* text);

struct ModuleInfo {
  HMODULE handle;
  std::string path;
};
// The mapped executable files other than the main module, in address order,
// each with the lowest address at which it is mapped.
bool ReadMappedModules(pid_t pid, const std::string& exe, std::vector<ModuleInfo>* modules);
// The ids of the process's threads; false when the process is gone.
bool ListThreads(pid_t pid, std::vector<pid_t>* tids);
// The same, with the task folder they were listed from left open in *task
// for the caller, and its inode.
bool ListThreads(pid_t pid, std::vector<pid_t>* tids, int* task, ino_t* folder);
// The inode of /proc/PID/task, its owner (the process's effective user) and
// the thread count; false when the process is gone.
bool StatTaskFolder(pid_t pid, ino_t* folder, uid_t* owner, int* threads);

}  // namespace qv
