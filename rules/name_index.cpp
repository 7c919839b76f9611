#include "rules/name_index.h"

#include <stdint.h>
#include <string.h>

#include <bitset>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rules/mydata.h"
#include "rules/side_table.h"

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

class NameIndex {
 public:
  bool Current(const INDEX* items, int count) const {
    return built_ == DataChanges() && items_ == items && count_ == count;
  }

  void Build(const MYDATA& list) {
    built_ = DataChanges();  // first: a change during the build makes it stale
    const INDEX* items = list.items;
    int count = list.count;
    items_ = items;
    count_ = count;
    rules_.clear();
    lengths_.reset();
    size_t slots = 8;
    while (slots < static_cast<size_t>(count) * 2) slots *= 2;
    slots_.assign(slots, -1);
    for (int i = 0; i < count; ++i) {
      if (items[i].size < sizeof(ENTRY)) continue;  // put in past Add: no rule
      const ENTRY* e = list.At(i);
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

// The lock serves lookups that overlap on one list; the caller's lock still
// keeps changes of the list apart from lookups. Never destroyed, as lists may
// be after it.
SideTable<NameIndex>& TheNameIndexes() {
  static SideTable<NameIndex>* indexes = new SideTable<NameIndex>;
  return *indexes;
}

}  // namespace

const ENTRY* FindEntry(MYDATA& list, const char* path) {
  // Runs for every process of every pass.
  if (list.count == 0) return nullptr;
  char folded[sizeof(ENTRY::name)];
  size_t n = strnlen(path, sizeof folded);
  if (n == sizeof folded) return nullptr;  // longer than any name
  SideTable<NameIndex>& indexes = TheNameIndexes();
  std::lock_guard<std::mutex> hold(indexes.lock);
  NameIndex& index = indexes.Of(&list);
  if (!index.Current(list.items, list.count)) index.Build(list);
  if (!index.HasLength(n)) return nullptr;
  uint64_t hash = FoldAndHash(path, n, folded);
  return index.Lookup(folded, n, hash);
}

DWORD MYDATA::Find(const char* path) {
  const ENTRY* e = FindEntry(*this, path);
  return e ? e->mask : 0;
}

void DropNameIndex(const MYDATA* list) {
  SideTable<NameIndex>& indexes = TheNameIndexes();
  std::lock_guard<std::mutex> hold(indexes.lock);
  indexes.Drop(list);
}
