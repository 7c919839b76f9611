// Reordering, walking and listing the record array. Only slots move.
#include <stdio.h>
#include <string.h>

#include "rules/data.h"

namespace {

// A zero-filled scratch array of the block's slot count.
struct Scratch {
  HGLOBAL h;
  INDEX* slots;
  explicit Scratch(int count) : h(nullptr), slots(nullptr) {
    h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(count) * sizeof(INDEX));
    // A failed allocation or a failed lock both leave slots null, so the sorts test slots and not
    // h.
    if (h) slots = static_cast<INDEX*>(GlobalLock(h));
  }
  ~Scratch() {
    if (h) {
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }
  // Moves slots from..count-2 up one place and puts the item at from.
  void InsertAt(int from, int count, INDEX item) {
    // With count 5 and from 2, slots 2 and 3 move to 3 and 4 and the old slot 4 is overwritten.
    // The sorts insert while at most count - 1 places are taken, so that last slot is still free.
    if (count - 1 > from)
      memmove(slots + from + 1, slots + from, static_cast<size_t>(count - 1 - from) * sizeof(INDEX));
    slots[from] = item;
  }
};

}  // namespace

void DATA::WantSorted(bool on) {
  if (on == wantsorted) return;
  wantsorted = on;
  if (on && !IsSorted()) Sort3();
}

// Bubble passes over neighbours until one pass swaps nothing. compareProc must be false for equal
// payloads, or two equals would swap for ever; as it is, equals keep their order.
void DATA::Sort1() {
  if (!compareProc) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int i = 0; i + 1 < count; ++i)
      if (compareProc(items[i], items[i + 1])) {
        INDEX t = items[i];
        items[i] = items[i + 1];
        items[i + 1] = t;
        swapped = true;
      }
  }
  NoteDataChange();
}

void DATA::Sort2() {
  if (!compareProc || count < 1) return;
  Scratch s(count);
  if (!s.slots) return;  // left as it was
  for (int k = 0; k < count; ++k) {
    INDEX item = items[k];
    for (int j = 0; j < count; ++j) {
      // The scratch array starts zeroed, so null data marks the end of the placed items: item is
      // greater than all of them.
      if (!s.slots[j].data) {
        s.slots[j] = item;
        break;
      }
      // Stopping at the first placed item that this one does not exceed puts equal items in
      // reverse order.
      if (!compareProc(item, s.slots[j])) {
        s.InsertAt(j, count, item);
        break;
      }
    }
  }
  memcpy(items, s.slots, static_cast<size_t>(count) * sizeof(INDEX));
  NoteDataChange();
}

void DATA::Sort3() {
  if (!compareProc || count < 1) return;
  Scratch s(count);
  if (!s.slots) return;
  s.slots[0] = items[0];
  for (int k = 1; k < count; ++k) {
    INDEX item = items[k];
    int lo = 0, hi = k;
    while (hi - lo > 3) {
      int mid = (lo + hi) / 2;
      if (compareProc(item, s.slots[mid])) lo = mid;
      else hi = mid;
    }
    int at = hi;
    for (int j = lo; j < hi; ++j)
      if (!compareProc(item, s.slots[j])) {
        at = j;
        break;
      }
    s.InsertAt(at, count, item);
  }
  memcpy(items, s.slots, static_cast<size_t>(count) * sizeof(INDEX));
  NoteDataChange();
}

void* DATA::ReadAt(int* size) {
  if (iterPos >= 0 && iterPos < count && items[iterPos].data) {
    if (size) *size = static_cast<int>(items[iterPos].size);
    return items[iterPos].data;
  }
  if (size) *size = 0;
  return nullptr;
}

void* DATA::Iter_First(int* size) {
  iterPos = 0;
  return ReadAt(size);
}

void* DATA::Iter_Next(int* size) {
  if (iterPos < 0x7FFFFFFF) ++iterPos;  // far out stays far out
  return ReadAt(size);
}

void* DATA::Iter_Last(int* size) {
  iterPos = count - 1;
  return ReadAt(size);
}

void* DATA::Iter_Prev(int* size) {
  if (iterPos > -0x7FFFFFFF - 1) --iterPos;
  return ReadAt(size);
}

void DATA::Iter_ForEachReset(bool forward) {
  iterForward = forward;
  iterPos = forward ? 0 : count - 1;
}

void* DATA::Iter_ForEach(int* size) {
  void* p = ReadAt(size);
  // The position moves only after a hit, so a null payload stops the walk just as the end does.
  if (p) iterPos += iterForward ? 1 : -1;
  return p;
}

bool DATA::Iter_ForEachDo(bool (*visitor)(int, INDEX)) {
  for (int i = 0; i < count; ++i) {
    if (!items[i].data) continue;
    if (!visitor(i, items[i])) return false;
  }
  return true;
}

void DATA::Print() {
  printf("COUNT=%i SIZE=%i USING=%i B    %i KB    %i MB\r\n", count, static_cast<int>(hmSize),
         static_cast<int>(memused), static_cast<int>(memused >> 10), static_cast<int>(memused >> 20));
  for (int i = 0; i < count; ++i) {
    const char* p = static_cast<const char*>(items[i].data);
    for (DWORD b = 0; p && b < items[i].size; ++b) putchar(p[b]);
    printf("\r\n");
  }
  printf("\r\n");
}

bool PrintElement(int pos, INDEX item) {
  printf("%i: ", pos);
  const char* p = static_cast<const char*>(item.data);
  DWORD n = 0;
  while (p && n < item.size && p[n]) ++n;
  if (n) fwrite(p, 1, n, stdout);
  printf("\r\n");
  // True lets Iter_ForEachDo go on to the next record.
  return true;
}

// True when first sorts after second, byte by byte as unsigned, so 0x80 and up follow ASCII. "abc"
// against "ab" differs at index 2, 'c' against 0, and gives true; a null payload compares as an
// empty string.
bool Compare(INDEX first, INDEX second) {
  const unsigned char* a = static_cast<const unsigned char*>(first.data);
  const unsigned char* b = static_cast<const unsigned char*>(second.data);
  // The end of a payload without a zero byte reads as its terminator.
  for (DWORD i = 0;; ++i) {
    unsigned ca = (a && i < first.size) ? a[i] : 0;
    unsigned cb = (b && i < second.size) ? b[i] : 0;
    if (ca != cb) return ca > cb;
    if (ca == 0) return false;
  }
}
