// The layer's handle table: every kernel object that the program holds is an
// entry, and its handle is a small positive number, as on Windows.
#pragma once

#include <memory>
#include <typeinfo>

#include "platform/win.h"

namespace qv {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Waits until the object is signalled or ms pass; WAIT_FAILED when it
  // cannot be waited on.
  virtual DWORD Wait(DWORD ms);
  // A descriptor that is readable while the object is signalled, for a wait
  // beside other descriptors; -1 when it has none. Owned by the object.
  virtual int SignalFd();
};

// The handle of a new entry, or null when the table is full.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The table's lookup, for ObjectOf: the slot of a live handle with the
// table's lock held, until UnlockHandles; null for an unknown or invalid one.
KernelObject* LookupHandleLocked(HANDLE h, std::shared_ptr<KernelObject>** slot);
void UnlockHandles();
// A wait given ms that ran them out, counted for QvWaitsRunOut; 0 and INFINITE are no such wait.
void CountWaitRunOut(DWORD ms);
// The object behind a handle when it is a T; else null, with the last error
// ERROR_INVALID_HANDLE, as every operation on a wrong handle fails on Windows.
// One reference is taken, under the table's lock: readers that call once per
// line pay little.
// The found object as a T, or null.
template <class T>
T* AsA(KernelObject* found) {
  // Nearly always of the very type asked, which is cheaper to tell than to cast.
  return found && typeid(*found) == typeid(T) ? static_cast<T*>(found) : dynamic_cast<T*>(found);
}
template <class T>
std::shared_ptr<T> ObjectOf(HANDLE h) {
  std::shared_ptr<KernelObject>* slot = nullptr;
  T* object = AsA<T>(LookupHandleLocked(h, &slot));
  std::shared_ptr<T> out = object ? std::shared_ptr<T>(*slot, object) : nullptr;
  UnlockHandles();
  if (!out) SetLastError(ERROR_INVALID_HANDLE);
  return out;
}
// Runs use(T&) on the object behind a handle with the table's lock held and
// no reference taken, for calls made by the thousand that only look at the
// object: use makes no system call and takes no lock. False, with the last
// error ERROR_INVALID_HANDLE, when the handle is no T.
template <class T, class F>
bool WithObject(HANDLE h, F use) {
  std::shared_ptr<KernelObject>* slot = nullptr;
  T* object = AsA<T>(LookupHandleLocked(h, &slot));
  if (object) use(*object);
  UnlockHandles();
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object != nullptr;
}
// Removes the entry; the object goes when its last user lets it go.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE h);

}  // namespace qv
