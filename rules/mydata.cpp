#include "rules/mydata.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <bitset>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "rules/files.h"

namespace {

constexpr size_t kLineBytes = 520;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a mask as the C library's "%x" would: white space, a sign, "0x", hex
// digits up to the first other byte; no digits gives 0. False when the value
// does not fit in 32 bits.
bool ParseMask(const char* s, DWORD* mask) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && HexDigit(s[2]) >= 0) s += 2;
  unsigned long long v = 0;
  for (int d; (d = HexDigit(*s)) >= 0; ++s) {
    v = v * 16 + static_cast<unsigned>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  *mask = static_cast<DWORD>(negative ? 0u - static_cast<DWORD>(v) : static_cast<DWORD>(v));
  return true;
}

// name + "." + 16 random hex digits + ".tmp", in the same folder.
bool TemporaryName(const char* name, std::string* out) {
  unsigned long long r;
  try {
    std::random_device rd;
    r = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  char part[24];
  snprintf(part, sizeof part, ".%016llx.tmp", r);
  *out = std::string(name) + part;
  return true;
}

// Another program that holds the file open without sharing it (an editor, a
// scanner) mostly lets go soon: asked again for this long before it is told.
constexpr DWORD kSharingWaitMs = 2000, kSharingPauseMs = 50;

bool InUse(DWORD err) { return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION; }

// Shares everything, so that no reader, ours or anyone's, is kept out, nor
// a save's rename.
HANDLE OpenToRead(const char* name) {
  for (DWORD waited = 0;; waited += kSharingPauseMs) {
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE || !InUse(GetLastError()) || waited >= kSharingWaitMs) return h;
    Sleep(kSharingPauseMs);
  }
}

// A file that is open, even to a reader that shares deleting, cannot be
// renamed over on every version of Windows, which then denies access: the
// read-only case is told apart before, so that is asked again too.
BOOL ReplaceWith(const char* tmp, const char* name) {
  for (DWORD waited = 0;; waited += kSharingPauseMs) {
    if (MoveFileExA(tmp, name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return TRUE;
    DWORD err = GetLastError();
    if ((!InUse(err) && err != ERROR_ACCESS_DENIED) || waited >= kSharingWaitMs) return FALSE;
    Sleep(kSharingPauseMs);
  }
}

bool WriteAll(HANDLE h, const std::string& s) {
  DWORD done = 0;
  return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &done, nullptr) && done == s.size();
}

void AppendRule(std::string* text, const ENTRY* e) {
  char mask[32];
  snprintf(mask, sizeof mask, "%04x", static_cast<unsigned>(e->mask));
  text->append(e->name, strnlen(e->name, sizeof e->name));
  *text += '|';
  *text += mask;
  *text += "\r\n";
}

// The lines of a list's files that are no rules (comments, lines edited by
// hand), in groups of consecutive lines, each placed after a rule.
struct KeptTable {
  // The records loaded, in load order, up to the last kept line; null once
  // known to be gone. A load into a list that held records starts with its
  // last one.
  std::vector<const void*> rules;
  struct Group {
    size_t after;  // how many of rules came before it
    std::string bytes;
  };
  std::vector<Group> groups;
  // The lines that loaded as entries of mask 0, which are no rules: each
  // written back as it was, in its entry's place, while that entry is here.
  std::unordered_map<const void*, std::string> verbatim;

  void Keep(const char* a, size_t n) {
    if (groups.empty() || groups.back().after != rules.size()) groups.push_back(Group{rules.size(), std::string()});
    groups.back().bytes.append(a, n);
  }

  // Nulls the records that are not in the array any more: a record made
  // later may be given the same address.
  void Forget(const INDEX* items, int count) {
    std::unordered_set<const void*> present;
    present.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) present.insert(items[i].data);
    for (const void*& r : rules)
      if (r && !present.count(r)) r = nullptr;
    for (auto v = verbatim.begin(); v != verbatim.end();)
      v = present.count(v->first) ? std::next(v) : verbatim.erase(v);
  }

  // A record made at the address of one gone is not the rule that lines followed.
  void Forget(const void* record) {
    for (const void*& r : rules)
      if (r == record) r = nullptr;
    verbatim.erase(record);
  }
};

// One table per list beside it, as the lookup index below: the list keeps
// the layout of its array. Lists without kept lines have none.
struct Kept {
  std::mutex lock;
  std::unordered_map<const MYDATA*, KeptTable> of;
};
Kept& TheKept() {
  static Kept* kept = new Kept;
  return *kept;
}

}  // namespace

int MYDATA::AddLine(const char* raw, size_t length, ENTRY* e) {
  // What the line reader would leave of it: a line that does not fit is cut
  // and no rule, nor is a comment; the text ends at a NUL.
  if (length >= kLineBytes || (length && raw[0] == ';')) return kNoRule;
  const char* nul = static_cast<const char*>(memchr(raw, '\0', length));
  size_t len = nul ? static_cast<size_t>(nul - raw) : length;
  if (len && raw[len - 1] == '\r') --len;
  if (!len) return kNoRule;
  // A mask is hex digits only, so a name may hold "|" of its own.
  const char* bar = raw + len;
  while (bar > raw && bar[-1] != '|') --bar;
  if (bar == raw) return kNoRule;
  --bar;
  size_t nameLength = static_cast<size_t>(bar - raw);
  // What Add would refuse: no terminator left, or a CR (the line has no LF).
  if (nameLength >= sizeof e->name || memchr(raw, '\r', nameLength)) return kNoRule;
  char maskText[kLineBytes];
  size_t maskLength = len - nameLength - 1;
  memcpy(maskText, bar + 1, maskLength);
  maskText[maskLength] = '\0';
  if (!ParseMask(maskText, &e->mask)) return kNoRule;
  for (size_t i = 0; i < nameLength; ++i) e->name[i] = FoldAscii(raw[i]);
  int at = DATA::Add(e, sizeof *e);  // -1 when there is no memory
  memset(e->name, 0, nameLength);  // zero again as the next line expects it
  return at;
}

int MYDATA::Load(const char* name) {
  HANDLE h = OpenToRead(name);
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
  // The lines as LeeLineaBisN reads them into a buffer of kLineBytes, but
  // split here from large blocks: a load needs no file position per line.
  DWORD err = 0;
  KeptTable got;
  try {
    {
      // Records of this list gone since its last load may have left their
      // addresses to the records about to be made.
      Kept& k = TheKept();
      std::lock_guard<std::mutex> hold(k.lock);
      auto had = k.of.find(this);
      if (had != k.of.end()) had->second.Forget(items, count);
    }
    std::vector<char> block(1 << 16);
    ENTRY e;  // each rule built here, all zero but its name and mask
    memset(&e, 0, sizeof e);
    size_t have = 0;         // bytes of an unfinished line at the start of block
    bool over = false;       // that line is already longer than a line may be
    std::string longLine;    // then its bytes so far, to be kept
    // Rules are taken into got.rules only when a line is kept, as a run of
    // the records made since: a file of rules alone costs nothing here. A
    // sorted array puts them anywhere, so there each is taken as made.
    const bool sorted = wantsorted && compareProc;
    const unsigned bound = sorted ? 0 : 0x80000000u;
    int run = count;
    if (count > 0) got.rules.push_back(items[count - 1].data);
    auto keep = [&](const char* bytes, size_t n) {
      if (!sorted)
        for (; run < count; ++run) got.rules.push_back(items[run].data);
      got.Keep(bytes, n);
    };
    for (;;) {
      DWORD read = 0;
      // A read that fails part way is no end: a save would drop every rule
      // past it.
      if (!ReadFile(h, block.data() + have, static_cast<DWORD>(block.size() - have), &read, nullptr)) {
        err = GetLastError();
        if (!err) err = ERROR_READ_FAULT;
        break;
      }
      if (read == 0) {
        // A last line without its line end is not read, but kept, given one.
        std::string last = over ? longLine : std::string(block.data(), have);
        if (!last.empty()) {
          last += "\r\n";
          keep(last.data(), last.size());
        }
        break;
      }
      const char* start = block.data();
      const char* end = block.data() + have + read;
      if (over) {  // the rest of a long line, to its end if this block has it
        const char* nl = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start)));
        if (nl) {
          longLine.append(start, static_cast<size_t>(nl + 1 - start));
          keep(longLine.data(), longLine.size());
          longLine.clear();
          over = false;
          start = nl + 1;
        } else {
          longLine.append(start, static_cast<size_t>(end - start));
          start = end;
        }
      }
      for (const char* nl; (nl = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(end - start))));
           start = nl + 1) {
        int at = AddLine(start, static_cast<size_t>(nl - start), &e);
        if (at >= 0 && !e.mask)
          got.verbatim.emplace(items[at].data, std::string(start, static_cast<size_t>(nl + 1 - start)));
        // One test for a rule, as nearly every line is one: any other result
        // is negative, so at least the bound unsigned, and so is every rule
        // of a sorted array.
        if (static_cast<unsigned>(at) < bound) continue;
        if (at >= 0) {
          got.rules.push_back(items[at].data);
        } else if (at == kNoRule) {
          keep(start, static_cast<size_t>(nl + 1 - start));
        } else {
          err = ERROR_NOT_ENOUGH_MEMORY;  // a save would drop the rule
          break;
        }
      }
      if (err) break;
      have = static_cast<size_t>(end - start);
      if (have >= kLineBytes) over = true;
      if (over) {
        longLine.append(start, have);
        have = 0;
      } else {
        memmove(block.data(), start, have);
      }
    }
    if (!err && (!got.groups.empty() || !got.verbatim.empty())) {
      size_t upTo = got.groups.empty() ? 0 : got.groups.back().after;
      if (upTo < got.rules.size()) got.rules.resize(upTo);
      Kept& k = TheKept();
      std::lock_guard<std::mutex> hold(k.lock);
      KeptTable& to = k.of[this];
      size_t base = to.rules.size();
      // All room first: a table is never left part merged. The lines of
      // mask 0 move over as the map's own nodes, which needs none.
      to.rules.reserve(base + got.rules.size());
      to.groups.reserve(to.groups.size() + got.groups.size());
      to.verbatim.reserve(to.verbatim.size() + got.verbatim.size());
      to.rules.insert(to.rules.end(), got.rules.begin(), got.rules.end());
      for (KeptTable::Group& g : got.groups) to.groups.push_back(KeptTable::Group{base + g.after, std::move(g.bytes)});
      to.verbatim.merge(got.verbatim);
    }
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
  Kept& k = TheKept();
  std::lock_guard<std::mutex> hold(k.lock);
  auto had = k.of.find(this);
  if (had != k.of.end()) had->second.Forget(items[at].data);
  return at;
}

int MYDATA::Save(const char* name) { return Save(name, nullptr); }

int MYDATA::Save(const char* name, FileStamp* wrote) {
  if (wrote) *wrote = FileStamp();
  std::string text;
  try {
    Kept& k = TheKept();
    std::lock_guard<std::mutex> hold(k.lock);
    auto had = k.of.find(this);
    if (had == k.of.end()) {
      for (int i = 0; i < count; ++i) {
        const ENTRY* e = At(i);
        if (HoldsAsRule(e->name)) AppendRule(&text, e);  // else put in past Add: its line would forge others
      }
    } else {
      const KeptTable& kept = had->second;
      // Where each record loaded is now, -1 when gone.
      std::unordered_map<const void*, int> now;
      now.reserve(kept.rules.size());
      for (const void* r : kept.rules)
        if (r) now.emplace(r, -1);
      for (int i = 0; i < count; ++i) {
        auto f = now.find(items[i].data);
        if (f != now.end()) f->second = i;
      }
      // Each group after the last record before it that is still here, or
      // at the start: (record, group), in the order written.
      std::vector<std::pair<int, size_t>> place;
      place.reserve(kept.groups.size());
      int last = -1;
      size_t seen = 0;
      for (size_t g = 0; g < kept.groups.size(); ++g) {
        for (; seen < kept.groups[g].after; ++seen) {
          const void* r = kept.rules[seen];
          int at = r ? now.find(r)->second : -1;
          if (at >= 0) last = at;
        }
        place.emplace_back(last, g);
      }
      using Place = std::pair<int, size_t>;
      std::stable_sort(place.begin(), place.end(), [](const Place& a, const Place& b) { return a.first < b.first; });
      size_t next = 0;
      for (int i = -1; i < count; ++i) {
        if (i >= 0) {
          const ENTRY* e = At(i);
          auto line = e->mask ? kept.verbatim.end() : kept.verbatim.find(e);
          if (line != kept.verbatim.end()) text += line->second;
          else if (HoldsAsRule(e->name)) AppendRule(&text, e);
        }
        for (; next < place.size() && place[next].first == i; ++next) text += kept.groups[place[next].second].bytes;
      }
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // Windows refuses to replace a read-only file, though not every
  // implementation of its API does (Wine): asked here as well.
  DWORD attributes = GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // Written beside the file and renamed over it, so that a failure at any
  // point leaves the old file whole. The temporary name is new for every save
  // and made only if nothing has it yet, so that nobody can have put a link or
  // a file of their own in its way, and two savers never share one.
  std::string tmp;
  void* h = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 8 && h == INVALID_HANDLE_VALUE; ++tries) {
    if (!TemporaryName(name, &tmp)) return 0;
    // Private by its new name alone: a lock on it would be one that anyone
    // who can see the folder could get in the way of.
    h = CreateFileA(tmp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return 0;
  }
  if (h == INVALID_HANDLE_VALUE) return 0;
  bool ok = WriteAll(h, text) && FlushFileBuffers(h);
  ok = CierraFichero(h) && ok;
  // Taken of the file under its private name, before anyone else can reach
  // it; the rename keeps what the stamp holds.
  if (ok && wrote) *wrote = StampOf(tmp.c_str());
  ok = ok && ReplaceWith(tmp.c_str(), name);
  if (!ok) {
    DWORD err = GetLastError();
    if (wrote) *wrote = FileStamp();
    DeleteFileA(tmp.c_str());
    SetLastError(err);
    return 0;
  }
  return 1;
}

namespace {

// Names as strcmpz compares them: A-Z become a-z, every other byte stays.
// Eight bytes at a time, with their hash, as every process of every pass
// comes through here.
uint64_t FoldWord(uint64_t w) {
  const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  uint64_t low = w & ~highs;                       // each byte's lower seven bits
  uint64_t fromA = low + (0x80 - 'A') * ones;      // top bit: at least 'A'
  uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;  // top bit: past 'Z'
  return w | (fromA & ~pastZ & ~w & highs) >> 2;   // below 0x80 too; 0x80 >> 2 is 0x20
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  return h ^ h >> 32;
}

uint64_t FoldAndHash(const char* text, size_t n, char* out) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  size_t at = 0;
  // Whole words with a copy of fixed size, which compiles to one load: a
  // copy of variable size is a call.
  for (; n - at >= 8; at += 8) {
    uint64_t w;
    memcpy(&w, text + at, 8);
    w = FoldWord(w);
    memcpy(out + at, &w, 8);
    h = Mix(h, w);
  }
  if (at < n) {  // the last bytes, as the low end of a word of zeros
    unsigned char tail[8] = {};
    for (size_t i = at; i < n; ++i) tail[i - at] = static_cast<unsigned char>(text[i]);
    uint64_t w;
    memcpy(&w, tail, 8);
    w = FoldWord(w);
    memcpy(tail, &w, 8);
    for (size_t i = at; i < n; ++i) out[i] = static_cast<char>(tail[i - at]);
    h = Mix(h, w);
  }
  // A step of Mix carries a byte only upward before the shift brings it half
  // way down, so names that differ only in the top bytes of their last word
  // (app1.bin, app2.bin) would share the low bits that pick a slot. Every
  // bit is spread over every other here (the splitmix64 finish).
  h = (h ^ h >> 30) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ h >> 27) * 0x94D049BB133111EBull;
  return h ^ h >> 31;
}

// The first rule of each folded name of one list, found by hash. It is built
// anew once any record array has changed since, so a lookup between two
// changes costs one pass over the path whatever the number of rules.
class NameIndex {
 public:
  bool Current(const INDEX* items, int count) const {
    return built_ == DataChanges() && items_ == items && count_ == count;
  }

  void Build(const INDEX* items, int count) {
    built_ = DataChanges();  // first: a change during the build makes it stale
    items_ = items;
    count_ = count;
    rules_.clear();
    lengths_.reset();
    size_t slots = 8;
    while (slots < static_cast<size_t>(count) * 2) slots *= 2;
    slots_.assign(slots, -1);
    for (int i = 0; i < count; ++i) {
      if (items[i].size < sizeof(ENTRY)) continue;  // put in past Add: no rule
      const ENTRY* e = static_cast<const ENTRY*>(items[i].data);
      size_t n = strnlen(e->name, sizeof e->name);
      if (n == sizeof e->name) continue;  // unterminated: equal to no path
      Rule r{std::string(n, '\0'), 0, e};
      r.hash = FoldAndHash(e->name, n, &r.name[0]);
      if (Slot(r.name.data(), n, r.hash) >= 0) continue;  // a later rule of a name already held
      rules_.push_back(std::move(r));
      slots_[free_] = static_cast<int>(rules_.size() - 1);
      lengths_.set(n);
    }
  }

  // Whether some rule is n bytes long: equal names are, and most paths meet
  // no rule of their length, which spares them the fold and the hash.
  bool HasLength(size_t n) const { return n < lengths_.size() && lengths_.test(n); }

  // The rule of a folded name, or null.
  const ENTRY* Lookup(const char* folded, size_t n, uint64_t hash) {
    int at = Slot(folded, n, hash);
    return at < 0 ? nullptr : rules_[static_cast<size_t>(at)].entry;
  }

 private:
  struct Rule {
    std::string name;  // folded
    uint64_t hash;
    const ENTRY* entry;
  };

  // The rule held for the name; -1 when none, with free_ at the slot it would take.
  int Slot(const char* folded, size_t n, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      int at = slots_[s];
      if (at < 0) {
        free_ = s;
        return -1;
      }
      const Rule& r = rules_[static_cast<size_t>(at)];
      if (r.hash == hash && r.name.size() == n && memcmp(r.name.data(), folded, n) == 0) return at;
    }
  }

  unsigned long long built_ = 0;
  const INDEX* items_ = nullptr;
  int count_ = -1;
  std::vector<Rule> rules_;
  std::vector<int> slots_;  // a power of two, at least twice the rules
  size_t free_ = 0;
  std::bitset<sizeof(ENTRY::name)> lengths_;
};

// One index per list, beside it: the list keeps the layout of its array. The
// lock serves lookups that overlap on one list; the caller's lock still keeps
// changes of the list apart from lookups. Never destroyed, as lists may be.
struct Indexes {
  std::mutex lock;
  std::unordered_map<const MYDATA*, NameIndex> of;
  const MYDATA* last = nullptr;  // the list looked up last, nearly always the one
  NameIndex* lastIndex = nullptr;
};
Indexes& TheIndexes() {
  static Indexes* indexes = new Indexes;
  return *indexes;
}

}  // namespace

MYDATA::~MYDATA() {
  {
    Indexes& x = TheIndexes();
    std::lock_guard<std::mutex> hold(x.lock);
    x.of.erase(this);
    if (x.last == this) x.last = nullptr;
  }
  Kept& k = TheKept();
  std::lock_guard<std::mutex> hold(k.lock);
  k.of.erase(this);
}

void MYDATA::Swap(MYDATA& other) {
  DATA::Swap(other);
  Kept& k = TheKept();
  std::lock_guard<std::mutex> hold(k.lock);
  auto mine = k.of.find(this), theirs = k.of.find(&other);
  if (mine != k.of.end() && theirs != k.of.end()) {
    std::swap(mine->second, theirs->second);
  } else if (mine != k.of.end() || theirs != k.of.end()) {
    // Moved over by a node of its own: no allocation that could fail.
    bool moveMine = mine != k.of.end();
    auto node = k.of.extract(moveMine ? mine : theirs);
    node.key() = moveMine ? &other : this;
    k.of.insert(std::move(node));
  }
}

std::string MYDATA::KeptLines() const {
  std::string out;
  Kept& k = TheKept();
  std::lock_guard<std::mutex> hold(k.lock);
  auto had = k.of.find(this);
  if (had != k.of.end())
    for (const auto& g : had->second.groups) out += g.bytes;
  return out;
}

DWORD MYDATA::Find(const char* path) {
  // Runs for every process of every pass.
  if (count == 0) return 0;
  char folded[sizeof(ENTRY::name)];
  size_t n = strnlen(path, sizeof folded);
  if (n == sizeof folded) return 0;  // longer than any name
  Indexes& x = TheIndexes();
  std::lock_guard<std::mutex> hold(x.lock);
  if (x.last != this) {
    x.lastIndex = &x.of[this];  // the map's entries stay where they are
    x.last = this;
  }
  NameIndex& index = *x.lastIndex;
  if (!index.Current(items, count)) index.Build(items, count);
  if (!index.HasLength(n)) return 0;
  uint64_t hash = FoldAndHash(path, n, folded);
  const ENTRY* e = index.Lookup(folded, n, hash);
  return e ? e->mask : 0;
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
  Kept& k = TheKept();
  for (int at = 0; (at = IndexOf(path, at)) >= 0;) {
    Taken::One one{at + static_cast<int>(taken.entries.size()), *At(at),
                   std::string(), {}};
    {
      std::lock_guard<std::mutex> hold(k.lock);
      auto had = k.of.find(this);
      if (had != k.of.end()) {
        const KeptTable& t = had->second;
        auto line = t.verbatim.find(items[at].data);
        if (line != t.verbatim.end()) one.line = line->second;
        for (size_t r = 0; r < t.rules.size(); ++r)
          if (t.rules[r] == items[at].data) one.followed.push_back(r);
      }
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
    Kept& k = TheKept();
    std::lock_guard<std::mutex> hold(k.lock);
    auto had = k.of.find(this);
    if (had == k.of.end()) continue;
    KeptTable& t = had->second;
    for (size_t r : one.followed)
      if (r < t.rules.size()) t.rules[r] = record;
    try {
      if (!one.line.empty()) t.verbatim[record] = one.line;
    } catch (const std::bad_alloc&) {
      // Written as a rule of mask 0 then, which loads the same.
    }
  }
}

void MYDATA::Print() {
  for (int i = 0; i < count; ++i) {
    const ENTRY* e = At(i);
    printf("%u %.*s\r\n", static_cast<unsigned>(e->mask), static_cast<int>(sizeof e->name), e->name);
  }
}

bool HoldsAsRule(const char* path) {
  size_t n = strnlen(path, sizeof(ENTRY::name));
  return n < sizeof(ENTRY::name) && !memchr(path, '\r', n) && !memchr(path, '\n', n);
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
