#include "rules/data.h"

#include <stdint.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif
#ifdef QV_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {
// hmSize must stay a 32-bit count of 8-byte slots.
constexpr int kMostItems = 0x1FFFFFFF;
std::atomic<unsigned long long> changes{0};

// What is not a live payload cannot be read under AddressSanitizer, and a
// gap there follows every payload, so that a read past one is still caught.
#ifdef QV_ASAN
constexpr size_t kGap = 8;
void Hide(const char* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Show(const char* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr size_t kGap = 0;
void Hide(const char*, size_t) {}
void Show(const char*, size_t) {}
#endif
}  // namespace

// Payloads are cut in turn from blocks of pages that grow with the array:
// many small records cost a few allocations and one release each block, not
// one each, and a large array is filled with the system's cheapest pages.
// A block goes once every payload cut from it has gone.
struct Payloads {
  struct Block {
    char* base;
    size_t size, used, live;
  };
  // The least that the system reserves, and the size past which doubling
  // saves nothing.
  static constexpr size_t kFirst = 64 << 10, kLargest = 4 << 20;
  std::vector<Block> blocks;  // in address order
  size_t current = 0;         // the block being cut, when there is one
  size_t held = 0;            // bytes in all blocks

  ~Payloads() {
    for (Block& b : blocks) Drop(b);
  }

  static void Drop(Block& b) {
    Show(b.base, b.size);
    VirtualFree(b.base, 0, MEM_RELEASE);
  }

  char* Take(size_t bytes) {
    if (bytes > SIZE_MAX - kFirst - 16 - kGap) return nullptr;
    size_t need = ((bytes + 7) & ~size_t(7)) + kGap;
    if (blocks.empty() || blocks[current].size - blocks[current].used < need) {
      // The blocks double the total held, up to a size past which doubling
      // saves nothing.
      size_t size = held < kFirst ? kFirst : held < kLargest ? held : kLargest;
      if (size < need) size = (need + kFirst - 1) & ~(kFirst - 1);
      char* base = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
      if (!base) return nullptr;
      auto at = blocks.begin();
      while (at != blocks.end() && std::less<const char*>()(at->base, base)) ++at;
      try {
        at = blocks.insert(at, Block{base, size, 0, 0});
      } catch (const std::bad_alloc&) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
      }
      Hide(base, size);
      current = static_cast<size_t>(at - blocks.begin());
      held += size;
    }
    Block& b = blocks[current];
    char* p = b.base + b.used;
    b.used += need;
    ++b.live;
    Show(p, bytes);
    return p;
  }

  void Give(void* payload, size_t bytes) {
    const char* p = static_cast<const char*>(payload);
    std::less<const char*> before;
    size_t lo = 0, hi = blocks.size();  // the last block that starts at or before p
    while (hi - lo > 1) {
      size_t mid = (lo + hi) / 2;
      (before(p, blocks[mid].base) ? hi : lo) = mid;
    }
    if (blocks.empty() || before(p, blocks[lo].base) || !before(p, blocks[lo].base + blocks[lo].size)) return;
    Block& b = blocks[lo];
    Hide(p, bytes);
    if (--b.live) return;
    if (lo == current) {
      b.used = 0;  // cut again from its start
      return;
    }
    held -= b.size;
    Drop(b);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(lo));
    if (lo < current) --current;
  }
};

char* DATA::NewPayload(DWORD size) {
  if (!store) store = new (std::nothrow) Payloads;
  return store ? store->Take(size ? size : 1) : nullptr;
}

void DATA::Release(void* payload, DWORD size) {
  if (store && payload) store->Give(payload, size ? size : 1);
}

unsigned long long DataChanges() { return changes.load(std::memory_order_acquire); }
void NoteDataChange() { changes.fetch_add(1, std::memory_order_acq_rel); }

DATA::DATA()
    : wantsorted(false),
      compareProc(CompareDef),
      hMem(nullptr),
      items(nullptr),
      hmSize(0),
      count(0),
      memused(0),
      iterPos(0),
      iterForward(true),
      capacity(0),
      store(nullptr) {}

DATA::~DATA() { Clear(); }

void DATA::Swap(DATA& other) {
  NoteDataChange();
  std::swap(hMem, other.hMem);
  std::swap(items, other.items);
  std::swap(hmSize, other.hmSize);
  std::swap(count, other.count);
  std::swap(memused, other.memused);
  std::swap(iterPos, other.iterPos);
  std::swap(capacity, other.capacity);
  std::swap(store, other.store);
}

void DATA::Clear() {
  NoteDataChange();
  delete store;  // every payload at once
  store = nullptr;
  if (hMem) {
    GlobalUnlock(hMem);
    GlobalFree(hMem);
  }
  hMem = nullptr;
  items = nullptr;
  hmSize = 0;
  capacity = 0;
  count = 0;
  memused = 0;
  iterPos = 0;
  wantsorted = false;
}

// Makes the block hold at least that many slots; the block may move. It
// grows to twice what it must hold and shrinks once a quarter of it is in
// use, so that n adds cost O(n) slot copies in all rather than a copy of the
// whole block each; the spare slots stay zero.
bool DATA::Resize(int slots) {
  SIZE_T have = hMem ? static_cast<SIZE_T>(capacity) : 0;
  SIZE_T need = static_cast<SIZE_T>(slots);
  if (hMem && need <= have && (need == 0 ? have == 0 : need * 4 > have)) return true;
  SIZE_T bytes = need * 2 * sizeof(INDEX);
  if (!hMem) {
    hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!hMem) return false;
    items = static_cast<INDEX*>(GlobalLock(hMem));
    capacity = static_cast<int>(need * 2);
    return true;
  }
  GlobalUnlock(hMem);
  HGLOBAL moved = GlobalReAlloc(hMem, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (moved) {
    hMem = moved;
    capacity = static_cast<int>(need * 2);
  }
  items = static_cast<INDEX*>(GlobalLock(hMem));
  // A shrink that could not be made leaves the larger block, which serves.
  return moved != nullptr || need <= have;
}

int DATA::Add(void* data, unsigned long size) {
  if (size == 0 || !data || count >= kMostItems || (size >> 16 >> 16) != 0) return -1;
  char* copy = NewPayload(static_cast<DWORD>(size));
  if (!copy) return -1;
  memcpy(copy, data, size);
  bool first = !hMem;
  if (!Resize(count + 1)) {
    Release(copy, static_cast<DWORD>(size));
    return -1;
  }
  hmSize = static_cast<DWORD>(count + 1) * kSlotBytes;
  INDEX item{copy, static_cast<DWORD>(size)};

  int pos;
  if (first || !wantsorted || !compareProc) {
    pos = first ? 0 : count;
  } else {
    int lo = 0, hi = count - 1;
    while (hi - lo > 3) {
      int mid = (lo + hi) / 2;
      if (compareProc(item, items[mid])) lo = mid;
      else hi = mid;
    }
    pos = count;
    for (int i = lo; i <= hi; ++i)
      if (!compareProc(item, items[i])) {
        pos = i;
        break;
      }
  }
  memmove(items + pos + 1, items + pos, static_cast<size_t>(count - pos) * sizeof(INDEX));
  items[pos] = item;
  memused += item.size;
  ++count;
  NoteDataChange();
  return pos;
}

bool DATA::Del(int pos) {
  if (!hMem || pos < 0 || pos >= count || !items[pos].data) return false;
  memused -= items[pos].size;
  Release(items[pos].data, items[pos].size);
  memmove(items + pos, items + pos + 1, static_cast<size_t>(count - 1 - pos) * sizeof(INDEX));
  items[count - 1] = INDEX{nullptr, 0};
  --count;
  hmSize -= kSlotBytes;
  Resize(count);  // shrinking keeps the block when it cannot move
  NoteDataChange();
  return true;
}

int DATA::GetCount() { return count; }

void DATA::SetCompareProc(bool (*proc)(INDEX, INDEX)) { compareProc = proc; }

bool DATA::CompareDef(INDEX first, INDEX second) {
  DWORD n = first.size < second.size ? first.size : second.size;
  const signed char* a = static_cast<const signed char*>(first.data);
  const signed char* b = static_cast<const signed char*>(second.data);
  for (DWORD i = 0; i < n; ++i) {
    if (b[i] < a[i]) return true;
    if (b[i] > a[i]) return false;
  }
  return first.size > second.size;
}

bool DATA::IsSorted() {
  if (count < 2 || !compareProc) return true;
  for (int i = 0; i + 1 < count; ++i)
    if (compareProc(items[i], items[i + 1])) return false;
  return true;
}
