// The rule list: one ENTRY per pinned application, kept in insertion order,
// with its text file of "name|mask" lines.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "rules/data.h"
#include "rules/stamp.h"

struct ENTRY {
  char name[260];  // lower-cased module path, NUL-terminated
  DWORD mask;
};
static_assert(sizeof(ENTRY) == 264, "a rule is stored as 264 bytes");

class MYDATA : public DATA {
 public:
  ~MYDATA();
  // Appends a rule whose name the file can hold (see HoldsAsRule); -1, and
  // nothing stored, for any other payload.
  int Add(void* data, unsigned long size);
  // Appends every rule of the file, and keeps its other lines to be written
  // back. Non-zero when it was read or does not exist; 0 when it is there but
  // could not be read (no permission, held open, not a regular file, no
  // memory), with GetLastError saying why.
  int Load(const char* name);
  // Replaces the file with the whole list, atomically, through a temporary
  // file of a new name beside it; non-zero on success, else 0 with
  // GetLastError from the step that failed. The lines kept by Load are
  // written back byte for byte, each after the rule it followed or, that
  // rule gone, after the nearest earlier one still here; so is the line of
  // each entry of mask 0 that Load made, in that entry's place.
  int Save(const char* name);
  // As Save; *wrote (if given) becomes the stamp of the file written,
  // unknown when it could not be taken.
  int Save(const char* name, FileStamp* wrote);
  // The lines kept by Load, in the order read: each with its own line end,
  // a last line that had none given CR LF.
  std::string KeptLines() const;
  // Exchanges the records and the kept lines with other's.
  void Swap(MYDATA& other);
  // The mask of the first rule of that path (any case), 0 when none. Sees
  // every change made through the array's operations; a name written into a
  // record in place is seen after the next such change.
  DWORD Find(const char* path);
  // Removes the first rule of the entry's name.
  void DeleteOldies(ENTRY entry);
  // The place of the first entry from `from` on whose name equals the path
  // by strcmpz, mask 0 or not, as Find and DeleteOldies take it; -1 when none.
  int IndexOf(const char* path, int from = 0);
  // The entries that are rules, of a mask other than 0, each line of a path
  // counted as --list lists it.
  int RuleCount();
  // What TakeOut took: each entry with its place, and what the kept lines
  // knew of it: the line it is written back as (mask 0), and where the
  // lines that followed it point to it.
  struct Taken {
    struct One {
      int at;
      ENTRY entry;
      std::string line;
      std::vector<size_t> followed;
    };
    std::vector<One> entries;
  };
  // Takes out every entry of the path (any case, mask 0 too): a file edited
  // by hand may hold several, and the first would hide a rule added after it.
  Taken TakeOut(const char* path);
  // Puts each entry back at its place, as before TakeOut when the list has
  // not changed since but for what was added and removed again.
  void PutBack(const Taken& taken);
  void Print();

  // The rule in slot i, 0 <= i < count; a record put in past Add may be
  // shorter than an ENTRY (items[i].size says).
  const ENTRY* At(int i) const { return static_cast<const ENTRY*>(items[i].data); }
};
// What the list knows besides its records lives beside it (rules/side_table.h).
static_assert(sizeof(MYDATA) == sizeof(DATA), "the rule list adds no fields");

// Whether a rule can hold the path: at most 259 bytes, and no CR or LF, which
// would end its line in the file and start a rule of someone else's choosing.
bool HoldsAsRule(const char* path);

// 0 when equal ignoring the case of ASCII letters, 1 otherwise.
int strcmpz(const char* a, const char* b);
bool IsAlpha(char c);
