#include "platform/linux_kernel/handles.h"

#include <errno.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/linux/testing.h"

namespace qv {

namespace {

// Windows hands out multiples of 4; so do we, which keeps 0 and -1 free.
constexpr uintptr_t kStep = 4;
constexpr size_t kMaxHandles = 1 << 20;

// An emptied slot stays in place with its index in free, so the other handles keep their meaning.
struct Table {
  std::mutex lock;
  std::vector<std::shared_ptr<KernelObject>> slots;
  std::vector<size_t> free;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: threads may outlive main
  return *table;
}

// Handle 4 gives index 0, handle 12 index 2. The upper bound is left to the callers, who check it
// under the lock.
bool IndexOf(HANDLE h, size_t* index) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v == 0 || v % kStep != 0 || h == INVALID_HANDLE_VALUE) return false;
  *index = v / kStep - 1;
  return true;
}

}  // namespace

DWORD KernelObject::Wait(DWORD) { return WAIT_FAILED; }
int KernelObject::SignalFd() { return -1; }

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  size_t index;
  // The slot freed last is reused first, so a closed handle's value may soon name another object.
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
    t.slots[index] = std::move(object);
  } else {
    if (t.slots.size() >= kMaxHandles) return nullptr;
    index = t.slots.size();
    t.slots.push_back(std::move(object));
  }
  return reinterpret_cast<HANDLE>((index + 1) * kStep);
}

// Returns with the lock held even when the result is null, so UnlockHandles must follow in either
// case. The slot pointer is good only until then, as a later insert may move the vector.
KernelObject* LookupHandleLocked(HANDLE h, std::shared_ptr<KernelObject>** slot) {
  Table& t = TheTable();
  t.lock.lock();
  size_t index;
  if (!IndexOf(h, &index) || index >= t.slots.size() || !t.slots[index]) return nullptr;
  *slot = &t.slots[index];
  return t.slots[index].get();
}

void UnlockHandles() { TheTable().lock.unlock(); }

std::shared_ptr<KernelObject> RemoveHandle(HANDLE h) {
  size_t index;
  if (!IndexOf(h, &index)) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  if (index >= t.slots.size() || !t.slots[index]) return nullptr;
  // Moved out so that the object's destructor runs in the caller, after the lock is released.
  std::shared_ptr<KernelObject> object = std::move(t.slots[index]);
  t.slots[index].reset();
  t.free.push_back(index);
  return object;
}

namespace {
std::atomic<long> waitsRunOut{0};
}

void CountWaitRunOut(DWORD ms) {
  if (ms != 0 && ms != INFINITE) waitsRunOut.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace qv

long QvWaitsRunOut(void) { return qv::waitsRunOut.load(std::memory_order_relaxed); }

using namespace qv;

BOOL CloseHandle(HANDLE h) {
  std::shared_ptr<KernelObject> object = RemoveHandle(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
  std::shared_ptr<KernelObject> object = ObjectOf<KernelObject>(h);
  DWORD r = object ? object->Wait(ms) : WAIT_FAILED;
  if (r == WAIT_TIMEOUT) CountWaitRunOut(ms);
  return r;
}

namespace {
thread_local DWORD lastError = 0;
}

DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD err) { lastError = err; }
