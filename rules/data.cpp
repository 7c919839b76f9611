#include "rules/data.h"

#include <string.h>

#include <atomic>
#include <new>
#include <utility>

namespace {
// hmSize must stay a 32-bit count of 8-byte slots.
constexpr int kMostItems = 0x1FFFFFFF;
std::atomic<unsigned long long> changes{0};
}  // namespace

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
      iterForward(true) {}

DATA::~DATA() { Clear(); }

void DATA::Swap(DATA& other) {
  NoteDataChange();
  std::swap(hMem, other.hMem);
  std::swap(items, other.items);
  std::swap(hmSize, other.hmSize);
  std::swap(count, other.count);
  std::swap(memused, other.memused);
  std::swap(iterPos, other.iterPos);
}

void DATA::Clear() {
  NoteDataChange();
  for (int i = 0; i < count; ++i) {
    delete[] static_cast<char*>(items[i].data);
    items[i].data = nullptr;
    items[i].size = 0;
  }
  if (hMem) {
    GlobalUnlock(hMem);
    GlobalFree(hMem);
  }
  hMem = nullptr;
  items = nullptr;
  hmSize = 0;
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
  SIZE_T have = hMem ? GlobalSize(hMem) / sizeof(INDEX) : 0;
  SIZE_T need = static_cast<SIZE_T>(slots);
  if (hMem && need <= have && (need == 0 ? have == 0 : need * 4 > have)) return true;
  SIZE_T bytes = need * 2 * sizeof(INDEX);
  if (!hMem) {
    hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!hMem) return false;
    items = static_cast<INDEX*>(GlobalLock(hMem));
    return true;
  }
  GlobalUnlock(hMem);
  HGLOBAL moved = GlobalReAlloc(hMem, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (moved) hMem = moved;
  items = static_cast<INDEX*>(GlobalLock(hMem));
  // A shrink that could not be made leaves the larger block, which serves.
  return moved != nullptr || need <= have;
}

int DATA::Add(void* data, unsigned long size) {
  if (size == 0 || !data || count >= kMostItems || (size >> 16 >> 16) != 0) return -1;
  char* copy = new (std::nothrow) char[size];
  if (!copy) return -1;
  memcpy(copy, data, size);
  bool first = !hMem;
  if (!Resize(count + 1)) {
    delete[] copy;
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
      if (compareProc(item, items[mid]))
        lo = mid;
      else
        hi = mid;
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
  delete[] static_cast<char*>(items[pos].data);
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
