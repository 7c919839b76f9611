// Movable global memory. A handle names a block record, so the block itself is
// free to move: every resize of a movable block takes fresh memory, which makes
// a caller that keeps a stale address fail loudly under the sanitizers instead
// of by chance. Fixed blocks are their own address, as on Windows.
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <unordered_map>

#include "platform/win.h"

namespace {

struct Block {
  void* data;  // null for a zero-byte (discarded) movable block
  SIZE_T size;
  bool moveable;
  unsigned locks;
};

// Far beyond any block this program makes; refused at once rather than left
// to an allocator that may abort the process on an absurd size.
constexpr SIZE_T kLargest = SIZE_T(1) << 40;

struct Registry {
  std::mutex lock;
  std::unordered_map<HGLOBAL, Block*> blocks;
};

Registry& TheRegistry() {
  static Registry* r = new Registry;  // never destroyed: threads may outlive main
  return *r;
}

// Null, with ERROR_INVALID_HANDLE, for a handle that names no block.
Block* Find(Registry& r, HGLOBAL h) {
  auto it = r.blocks.find(h);
  if (it != r.blocks.end()) return it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

void* Take(SIZE_T bytes) { return bytes >= kLargest ? nullptr : malloc(bytes ? bytes : 1); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  void* data = nullptr;
  if (bytes || !moveable) {
    data = Take(bytes);
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    memset(data, 0, bytes);  // zero even without GMEM_ZEROINIT: costs little, hides nothing
  }
  Block* b = new Block{data, bytes, moveable, 0};
  HGLOBAL h = moveable ? static_cast<HGLOBAL>(b) : static_cast<HGLOBAL>(data);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  r.blocks[h] = b;
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  Block* b = Find(r, h);
  if (!b) return nullptr;
  if (!b->moveable) {  // a fixed block is its address: it may only change in place
    if (bytes > b->size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    b->size = bytes;
    return h;
  }
  if (bytes == 0) {  // the handle stays; the memory goes
    free(b->data);
    b->data = nullptr;
    b->size = 0;
    return h;
  }
  void* data = Take(bytes);
  if (!data) {
    if (bytes <= b->size && b->data) {  // shrinking never fails: keep the old block
      b->size = bytes;
      return h;
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SIZE_T kept = bytes < b->size ? bytes : b->size;
  if (kept) memcpy(data, b->data, kept);
  memset(static_cast<char*>(data) + kept, 0, bytes - kept);
  free(b->data);
  b->data = data;
  b->size = bytes;
  return h;
}

LPVOID GlobalLock(HGLOBAL h) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  Block* b = Find(r, h);
  if (!b) return nullptr;
  if (!b->data) return nullptr;  // a zero-byte block has no address
  if (b->moveable) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  Block* b = Find(r, h);
  if (!b) return FALSE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  Block* b = Find(r, h);
  if (!b) return h;
  free(b->data);
  delete b;
  r.blocks.erase(h);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL h) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> g(r.lock);
  Block* b = Find(r, h);
  if (!b) return 0;
  return b->size;
}
