// Process objects of the layer, shared by the process operations, "PSAPI.DLL"
// and "Kernel32.dll".
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/handles.h"

namespace qv {

struct ModuleInfo {
  HMODULE handle;
  std::string path;
};

class ProcessObject : public KernelObject {
 public:
  ProcessObject(pid_t pid, DWORD access) : pid_(pid), access_(access) {}
  pid_t pid() const { return pid_; }
  bool Allows(DWORD rights) const { return (access_ & rights) == rights; }

  // The main module's path. An open for reading reads it at once (that one
  // read also tells that the process exists); a process keeps its image for
  // its life, so the handle keeps the path.
  void KeepMainPath(std::string path, bool refused);
  bool MainPath(std::string* path);

  // The module list that the last full module request found, so that naming
  // those modules needs no second read of the map.
  void KeepModules(std::vector<ModuleInfo> modules);
  bool FindModule(HMODULE handle, std::string* path);

 private:
  pid_t pid_;
  DWORD access_;
  std::mutex lock_;
  std::vector<ModuleInfo> modules_;
  enum { kUnread, kKnown, kRefused } mainState_ = kUnread;
  std::string mainPath_;
};

// The handle of the main module. Not an address: no mapping starts at an odd
// address, so it cannot clash with the other modules' handles, and naming the
// main module needs no read of the map.
inline HMODULE MainModuleHandle() { return reinterpret_cast<HMODULE>(uintptr_t{1}); }

// Path of /proc/PID/exe without the " (deleted)" suffix; false when refused.
bool ReadExePath(pid_t pid, std::string* path);
// The mapped executable files other than the main module, in address order,
// each with the lowest address at which it is mapped.
bool ReadMappedModules(pid_t pid, const std::string& exe, std::vector<ModuleInfo>* modules);
// The ids of the process's threads; false when the process is gone.
bool ListThreads(pid_t pid, std::vector<pid_t>* tids);
// The online processors, bits 0 to 31; count may be null.
DWORD OnlineProcessorMask(DWORD* count);

// Reads a whole small file of /proc or /sys; false when it cannot be opened.
bool ReadSmallFile(const char* path, std::string* text);

}  // namespace qv
