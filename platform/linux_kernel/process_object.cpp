#include "platform/linux_kernel/process_object.h"

#include <string.h>

#include "platform/linux_kernel/exe_name.h"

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

void ProcessObject::StoreMainPath(const std::string& path) {
  mainLength_ = path.size();
  if (mainLength_ < kShortPath) memcpy(mainShort_, path.data(), mainLength_);
  else mainLong_ = path;
}

void ProcessObject::KeepTaskFolder(ino_t folder, int threads, std::chrono::steady_clock::time_point seen) {
  std::lock_guard<std::mutex> g(lock_);
  taskSeen_ = true;
  taskFolder_ = folder;
  threads_ = threads;
  taskSeenAt_ = seen;
}

bool ProcessObject::TakeTaskFolder(ino_t* folder, int* threads) {
  std::lock_guard<std::mutex> g(lock_);
  if (!taskSeen_) return false;
  taskSeen_ = false;
  // Threads may have come since a handle was opened long ago.
  if (std::chrono::steady_clock::now() - taskSeenAt_ > std::chrono::milliseconds(10)) return false;
  *folder = taskFolder_;
  *threads = threads_;
  return true;
}

bool ProcessObject::MainPath(std::string* path) {
  int state = mainState_.load(std::memory_order_acquire);
  if (state == kKnown) {
    path->assign(MainText(), mainLength_);
    return true;
  }
  if (state == kRefused) return false;
  if (!ReadExePath(pid_, path)) return false;
  std::lock_guard<std::mutex> g(lock_);
  // Two readers may race here; the first one's path stays, as readers that
  // saw kKnown may be reading it. A process keeps its image for life.
  if (mainState_.load(std::memory_order_relaxed) == kUnread) {
    StoreMainPath(*path);
    mainState_.store(kKnown, std::memory_order_release);
  }
  return true;
}

}  // namespace qv
