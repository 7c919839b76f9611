// The record array's own file: count (4 bytes), switch (1 byte), then each
// record as its length (4 bytes) and its bytes; little-endian, no gaps.
#include <stdio.h>

#include "rules/data.h"

namespace {

bool WriteAll(HANDLE h, const void* p, DWORD n) {
  DWORD done = 0;
  return WriteFile(h, p, n, &done, nullptr) && done == n;
}

bool ReadAll(HANDLE h, void* p, DWORD n) {
  DWORD done = 0;
  return ReadFile(h, p, n, &done, nullptr) && done == n;
}

bool WriteU32(HANDLE h, DWORD v) {
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return WriteAll(h, b, 4);
}

bool ReadU32(HANDLE h, DWORD* v) {
  unsigned char b[4];
  if (!ReadAll(h, b, 4)) return false;
  *v = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
  return true;
}

// Bytes from the position to the end of the file, or -1.
long long BytesLeft(HANDLE h) {
  SetLastError(ERROR_SUCCESS);
  LONG high = 0;
  DWORD low = SetFilePointer(h, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
  long long here = static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(high)) << 32) | low);
  LONG endHigh = 0;
  DWORD endLow = SetFilePointer(h, 0, &endHigh, FILE_END);
  if (endLow == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
  long long end = static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(endHigh)) << 32) | endLow);
  LONG backHigh = high;
  DWORD back = SetFilePointer(h, static_cast<LONG>(low), &backHigh, FILE_BEGIN);
  if (back == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
  return end - here;
}

int Stats(const DATA& d) {
  return printf("STATS: count=%i, hmSize=%i, memused=%i, wantsorted=%i\r\n", d.count, static_cast<int>(d.hmSize),
                static_cast<int>(d.memused), static_cast<int>(static_cast<signed char>(d.wantsorted)));
}

}  // namespace

int DATA::Save(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  unsigned char sorted = wantsorted ? 1 : 0;
  bool ok = WriteU32(h, static_cast<DWORD>(count)) && WriteAll(h, &sorted, 1);
  for (int i = 0; ok && i < count; ++i) ok = WriteU32(h, items[i].size) && WriteAll(h, items[i].data, items[i].size);
  CloseHandle(h);
  if (!ok) return 0;
  return Stats(*this);
}

int DATA::Load(const char* name) {
  Clear();
  HANDLE h = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD stored = 0;
  unsigned char sorted = 0;
  bool ok = ReadU32(h, &stored) && ReadAll(h, &sorted, 1);
  long long left = ok ? BytesLeft(h) : -1;
  int n = static_cast<int>(stored);
  // Every record takes at least its 4-byte length: a count the rest of the
  // file cannot hold is as short as a short read, and is refused before any
  // block is made for it.
  ok = ok && left >= 0 && n >= 0 && n <= 0x1FFFFFFF && static_cast<long long>(n) * 4 <= left;
  if (ok && n > 0) {
    hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(n) * sizeof(INDEX));
    items = hMem ? static_cast<INDEX*>(GlobalLock(hMem)) : nullptr;
    ok = items != nullptr;
    if (ok) capacity = n;
  }
  if (ok) {
    wantsorted = sorted != 0;
    hmSize = static_cast<DWORD>(n) * kSlotBytes;
  }
  for (int i = 0; ok && i < n; ++i) {
    DWORD size = 0;
    ok = ReadU32(h, &size);
    left -= 4;
    if (!ok || static_cast<long long>(size) > left) {
      ok = false;
      break;
    }
    char* p = NewPayload(size);
    if (!p) {
      ok = false;
      break;
    }
    // count follows the slots filled, so a clearing releases exactly these
    items[i] = INDEX{p, size};
    count = i + 1;
    memused += size;
    ok = ReadAll(h, p, size);
    left -= size;
  }
  CloseHandle(h);
  if (!ok) {
    Clear();
    return 0;
  }
  NoteDataChange();
  return Stats(*this);
}
