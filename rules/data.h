// The record array: variable-length items, each a private heap copy of the
// caller's bytes, in one movable block of slots; optionally kept in order.
// The copies are cut from larger blocks of the array's own.
#pragma once

#include "platform/win.h"

struct Payloads;

struct INDEX {
  void* data;  // null marks an empty slot
  DWORD size;
};

class DATA {
 public:
  bool wantsorted;
  bool (*compareProc)(INDEX, INDEX);  // true when the first comes after the second
  HGLOBAL hMem;
  INDEX* items;
  DWORD hmSize;  // 8 bytes a slot, whatever the real width of a slot here
  int count;
  DWORD memused;
  int iterPos;
  bool iterForward;

  DATA();
  ~DATA();
  DATA(const DATA&) = delete;
  DATA& operator=(const DATA&) = delete;

  int Add(void* data, unsigned long size);
  bool Del(int pos);
  int GetCount();
  void SetCompareProc(bool (*proc)(INDEX, INDEX));
  static bool CompareDef(INDEX first, INDEX second);
  bool IsSorted();

  // Exchanges the records with other's; the order settings stay with each.
  void Swap(DATA& other);

  void WantSorted(bool on);
  void Sort1();
  void Sort2();
  void Sort3();

  void* Iter_First(int* size);
  void* Iter_Next(int* size);
  void* Iter_Last(int* size);
  void* Iter_Prev(int* size);
  void Iter_ForEachReset(bool forward);
  void* Iter_ForEach(int* size);
  bool Iter_ForEachDo(bool (*visitor)(int, INDEX));
  void Print();

  // The array's own binary file; 0 on failure, else the length of the
  // statistics line written to standard output.
  int Save(const char* name);
  int Load(const char* name);

 protected:
  // Releases every payload and the block; the procedure and direction stay.
  void Clear();

 private:
  // Past the fields above, which keep their places: the slots the block
  // holds, so that an Add needs no look-up of the block's size; and the
  // store that the payloads are cut from, null until the first.
  int capacity;
  Payloads* store;

  bool Resize(int slots);
  void* ReadAt(int* size);
  // A payload of that many bytes (at least one), 8-byte aligned; null when
  // there is no memory. Only Release, with the same size, gives it back.
  char* NewPayload(DWORD size);
  void Release(void* payload, DWORD size);
};

// Text payloads in strcmp order (unsigned bytes), bounded by their sizes.
bool Compare(INDEX first, INDEX second);
// A visitor that prints "pos: text\r\n".
bool PrintElement(int pos, INDEX item);

// Counts the changes made to any record array through its operations (adds,
// removals, clearing, sorting, loading), so that an index kept beside an
// array can tell that it is out of date.
unsigned long long DataChanges();
void NoteDataChange();

// What hmSize counts for one slot on every build.
constexpr DWORD kSlotBytes = 8;
