#include "rules/mydata.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "rules/files.h"
#include "rules/kept_lines.h"
#include "rules/name_index.h"
#include "rules/rule_line.h"
#include "rules/whole_file.h"

namespace {

// One load of a file into a list: each line stored as a rule, or kept to be
// written back.
class RulesLoad {
 public:
  explicit RulesLoad(MYDATA& list) : list_(list), sorted_(list.wantsorted && list.compareProc) {
    // Records of this list gone since its last load may have left their
    // addresses to the records about to be made.
    SideTable<KeptTable>& kept = TheKeptTables();
    {
      std::lock_guard<std::mutex> hold(kept.lock);
      if (KeptTable* had = kept.Find(&list)) had->Forget(list.items, list.count);
    }
    memset(&e_, 0, sizeof e_);
    run_ = list.count;
    if (list.count > 0) got_.Follow(list.items[list.count - 1].data);
  }

  // A line with its line feed; false when its rule could not be stored.
  bool Line(const char* bytes, size_t n) {
    size_t nameLength = ReadRuleLine(bytes, n - 1, &e_);
    if (nameLength == kNoRule && n - 1 >= kLineBytes) nameLength = ReadLongAtLine(bytes, n - 1, &e_);
    if (nameLength == kNoRule) {
      Keep(bytes, n);
      return true;
    }
    int at = list_.DATA::Add(&e_, sizeof e_);  // past MYDATA::Add: the line has passed its checks
    memset(e_.name, 0, nameLength);            // zero again as the next line expects it
    if (at < 0) return false;                  // no memory: a save would drop the rule
    const void* record = list_.items[at].data;
    if (!e_.mask) got_.KeepVerbatim(record, std::string(bytes, n));
    // A sorted array puts records anywhere, so there each is followed as made.
    if (sorted_) got_.Follow(record);
    return true;
  }

  // Bytes that are no rule, kept as they are.
  void Keep(const char* bytes, size_t n) {
    // Records are followed only when a line is kept, as a run of those
    // made since: a file of rules alone costs nothing here.
    if (!sorted_)
      for (; run_ < list_.count; ++run_) got_.Follow(list_.items[run_].data);
    got_.Keep(bytes, n);
  }

  // Gives the list what was kept, all of it or, with no memory, nothing.
  void Finish() {
    if (!got_.HoldsLines()) return;
    SideTable<KeptTable>& kept = TheKeptTables();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.Of(&list_).Append(got_);
  }

 private:
  MYDATA& list_;
  KeptTable got_;
  ENTRY e_;  // each rule built here, all zero but its name and mask
  const bool sorted_;
  int run_;  // the first record made and not yet followed
};

// The lines as LeeLineaBisN reads them into a buffer of kLineBytes, but
// split here from large blocks: a load needs no file position per line. 0,
// or the error that ended the load.
DWORD ReadLines(HANDLE h, RulesLoad& load) {
  std::vector<char> block(1 << 16);
  size_t have = 0;       // bytes of an unfinished line at the start of block
  bool over = false;     // that line is already longer than a line may be
  std::string longLine;  // then its bytes so far, to be kept
  for (;;) {
    DWORD read = 0;
    // A read that fails part way is no end: a save would drop every rule
    // past it.
    if (!ReadFile(h, block.data() + have, static_cast<DWORD>(block.size() - have), &read, nullptr)) {
      DWORD err = GetLastError();
      return err ? err : ERROR_READ_FAULT;
    }
    if (read == 0) {
      // A last line without its line end is not read, but kept, given one.
      std::string last = over ? longLine : std::string(block.data(), have);
      if (!last.empty()) {
        last += "\r\n";
        load.Keep(last.data(), last.size());
      }
      return 0;
    }
    const char* start = block.data();
    const char* end = block.data() + have + read;
    if (over) {  // the rest of a long line, to its end if this block has it
      const char* nl = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start)));
      if (nl) {
        longLine.append(start, static_cast<size_t>(nl + 1 - start));
        if (!load.Line(longLine.data(), longLine.size())) return ERROR_NOT_ENOUGH_MEMORY;
        longLine.clear();
        over = false;
        start = nl + 1;
      } else {
        longLine.append(start, static_cast<size_t>(end - start));
        start = end;
      }
    }
    for (const char* nl; (nl = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start))));
         start = nl + 1)
      if (!load.Line(start, static_cast<size_t>(nl + 1 - start))) return ERROR_NOT_ENOUGH_MEMORY;
    have = static_cast<size_t>(end - start);
    if (have >= kLineBytes) over = true;
    if (over) {
      longLine.append(start, have);
      have = 0;
    } else {
      memmove(block.data(), start, have);
    }
  }
}

// The whole file of the list: each entry's line, with the kept lines among them.
std::string FileText(const MYDATA& list) {
  std::string text;
  SideTable<KeptTable>& kept = TheKeptTables();
  std::lock_guard<std::mutex> hold(kept.lock);
  if (const KeptTable* lines = kept.Find(&list)) lines->Write(list, &text);
  else
    for (int i = 0; i < list.count; ++i) WriteRuleLine(&text, *list.At(i));
  return text;
}

}  // namespace

MYDATA::~MYDATA() {
  DropNameIndex(this);
  SideTable<KeptTable>& kept = TheKeptTables();
  std::lock_guard<std::mutex> hold(kept.lock);
  kept.Drop(this);
}

int MYDATA::Load(const char* name) {
  HANDLE h = OpenSharingAll(name);
  if (h == INVALID_HANDLE_VALUE) {
    // Only a file that is not there is no rules at all; one that is there and
    // cannot be opened holds rules that a save must not wipe.
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
  }
  // A FIFO or a device may never end or never answer.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CierraFichero(h);
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  DWORD err;
  try {
    RulesLoad load(*this);
    err = ReadLines(h, load);
    if (!err) load.Finish();
  } catch (const std::bad_alloc&) {
    err = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (err) {
    CierraFichero(h);
    SetLastError(err);
    return 0;
  }
  return CierraFichero(h);
}

int MYDATA::Add(void* data, unsigned long size) {
  if (!data || size != sizeof(ENTRY)) return -1;
  const ENTRY* e = static_cast<const ENTRY*>(data);
  if (memchr(e->name, '\0', sizeof e->name) == nullptr || !HoldsAsRule(e->name)) return -1;
  int at = DATA::Add(data, size);
  if (at < 0) return at;
  SideTable<KeptTable>& kept = TheKeptTables();
  std::lock_guard<std::mutex> hold(kept.lock);
  if (KeptTable* lines = kept.Find(this)) lines->Forget(items[at].data);
  return at;
}

int MYDATA::Save(const char* name) { return Save(name, nullptr); }

int MYDATA::Save(const char* name, FileStamp* wrote) {
  if (wrote) *wrote = FileStamp();
  std::string text;
  try {
    text = FileText(*this);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return ReplaceWhole(name, text, wrote) ? 1 : 0;
}

void MYDATA::Swap(MYDATA& other) {
  DATA::Swap(other);
  SideTable<KeptTable>& kept = TheKeptTables();
  std::lock_guard<std::mutex> hold(kept.lock);
  kept.Exchange(this, &other);
}

std::string MYDATA::KeptLines() const {
  SideTable<KeptTable>& kept = TheKeptTables();
  std::lock_guard<std::mutex> hold(kept.lock);
  const KeptTable* lines = kept.Find(this);
  return lines ? lines->Lines() : std::string();
}

void MYDATA::DeleteOldies(ENTRY entry) {
  entry.name[sizeof entry.name - 1] = '\0';
  int at = IndexOf(entry.name);
  if (at >= 0) Del(at);
}

int MYDATA::IndexOf(const char* path, int from) {
  for (int i = from < 0 ? 0 : from; i < count; ++i) {
    const ENTRY* e = At(i);
    // A record put in past Add may be shorter, or its name unterminated.
    if (e && items[i].size >= sizeof(ENTRY) && memchr(e->name, '\0', sizeof e->name) && strcmpz(path, e->name) == 0)
      return i;
  }
  return -1;
}

int MYDATA::RuleCount() {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const ENTRY* e = At(i);
    if (e && items[i].size >= sizeof(ENTRY) && e->mask) ++n;
  }
  return n;
}

MYDATA::Taken MYDATA::TakeOut(const char* path) {
  Taken taken;
  SideTable<KeptTable>& kept = TheKeptTables();
  for (int at = 0; (at = IndexOf(path, at)) >= 0;) {
    Taken::One one{at + static_cast<int>(taken.entries.size()), *At(at), std::string(), {}};
    {
      std::lock_guard<std::mutex> hold(kept.lock);
      if (const KeptTable* lines = kept.Find(this)) lines->Describe(items[at].data, &one.line, &one.followed);
    }
    taken.entries.push_back(std::move(one));
    Del(at);
  }
  return taken;
}

void MYDATA::PutBack(const Taken& taken) {
  for (const Taken::One& one : taken.entries) {
    ENTRY e = one.entry;
    int at = Add(&e, sizeof e);
    if (at < 0) continue;  // no memory: the file still holds it
    int to = one.at < at ? one.at : at;
    // Added at the end of an unsorted list: moved back to where it was.
    if (!wantsorted) {
      std::rotate(items + to, items + at, items + at + 1);
      NoteDataChange();
    }
    if (one.line.empty() && one.followed.empty()) continue;
    const void* record = items[wantsorted ? at : to].data;
    SideTable<KeptTable>& kept = TheKeptTables();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (KeptTable* lines = kept.Find(this)) lines->Restore(record, one.line, one.followed);
  }
}

void MYDATA::Print() {
  for (int i = 0; i < count; ++i) {
    const ENTRY* e = At(i);
    printf("%u %.*s\r\n", static_cast<unsigned>(e->mask), static_cast<int>(sizeof e->name), e->name);
  }
}

int strcmpz(const char* a, const char* b) {
  size_t n = strlen(a);
  if (n != strlen(b)) return 1;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    int diff = static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]);
    if (!IsAlpha(a[i]) || !IsAlpha(b[i]) || (diff != 32 && diff != -32)) return 1;
  }
  return 0;
}

bool IsAlpha(char c) {
  signed char s = static_cast<signed char>(c);
  return (s > 64 && s < 91) || (s > 96 && s < 123);
}
