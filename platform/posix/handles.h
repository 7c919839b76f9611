// The layer's handle table: every kernel object that the program holds is an
// entry, and its handle is a small positive number, as on Windows.
#pragma once

#include <memory>

#include "platform/win.h"

namespace qv {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waits until the object is signalled or ms pass; WAIT_FAILED when it
  // cannot be waited on.
  virtual DWORD Wait(DWORD ms);
};

// The handle of a new entry, or null when the table is full.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null for an unknown or invalid handle.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
// The object behind a handle when it is a T, else null. One reference is
// taken, under the table's lock: readers that call once per line pay little.
KernelObject* LookupHandleLocked(HANDLE h, std::shared_ptr<KernelObject>** slot);
void UnlockHandles();
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
  std::shared_ptr<KernelObject>* slot = nullptr;
  T* object = dynamic_cast<T*>(LookupHandleLocked(h, &slot));
  std::shared_ptr<T> out = object ? std::shared_ptr<T>(*slot, object) : nullptr;
  UnlockHandles();
  return out;
}
// Removes the entry; the object goes when its last user lets it go.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE h);

}  // namespace qv
