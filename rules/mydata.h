// The rule list: one ENTRY per pinned application, kept in insertion order,
// with its text file of "name|mask" lines.
#pragma once

#include "rules/data.h"

struct ENTRY {
  char name[260];  // lower-cased module path, NUL-terminated
  DWORD mask;
};
static_assert(sizeof(ENTRY) == 264, "a rule is stored as 264 bytes");

class MYDATA : public DATA {
 public:
  // Appends every rule of the file; non-zero when the file closed cleanly.
  int Load(const char* name);
  // Replaces the file with the whole list, atomically; non-zero on success.
  int Save(const char* name);
  // The mask of the first rule of that path (any case), 0 when none.
  DWORD Find(const char* path);
  // Removes the first rule of the entry's name.
  void DeleteOldies(ENTRY entry);
  void Print();
};
static_assert(sizeof(MYDATA) == sizeof(DATA), "the rule list adds no fields");

// 0 when equal ignoring the case of ASCII letters, 1 otherwise.
int strcmpz(const char* a, const char* b);
bool IsAlpha(char c);
