#include "rules/patterns.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "rules/at_rule.h"
#include "rules/name_index.h"
#include "rules/side_table.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsWild(char c) { return c == '*' || c == '?'; }

// The paths a pass meets that are kept with their match; past this many the
// memory is let go and built again from what the passes meet.
constexpr size_t kMaxSeen = 1 << 14;

uint64_t HashOf(const char* folded, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull ^ n;
  for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(folded[i])) * 0x100000001b3ull;
  return h ^ h >> 29;
}

// The patterns of one list, in the order they take precedence, and what
// each program path met so far came to.
class PatternIndex {
 public:
  bool Current(const INDEX* items, int count) const {
    return built_ == DataChanges() && items_ == items && count_ == count;
  }

  void Build(const MYDATA& list) {
    built_ = DataChanges();
    items_ = list.items;
    count_ = list.count;
    std::vector<Pattern> now;
    for (int i = 0; i < list.count; ++i) {
      if (!HoldsPrograms(list, i)) continue;
      const char* name = list.At(i)->name;
      if (!IsPatternRule(name)) continue;
      Pattern p;
      p.text = FoldedAscii(name);
      p.prefix = LiteralPrefix(p.text.data(), p.text.size());
      p.at = i;
      now.push_back(std::move(p));
    }
    std::stable_sort(now.begin(), now.end(), [](const Pattern& a, const Pattern& b) { return a.prefix > b.prefix; });
    // A list read again, or changed elsewhere, holds the same patterns at the
    // same places nearly always: what was worked out stays good.
    if (now == patterns_) return;
    patterns_ = std::move(now);
    Forget();
  }

  bool Empty() const { return patterns_.empty(); }

  // The place of the pattern that holds the path, -1 for none; *prefix its
  // literal prefix.
  int Lookup(const char* path, size_t n, size_t* prefix) {
    char folded[sizeof(ENTRY::name)];
    for (size_t i = 0; i < n; ++i) folded[i] = FoldAscii(path[i]);
    const uint64_t hash = HashOf(folded, n);
    size_t slot = Slot(folded, n, hash);
    int found = slots_.empty() ? -1 : slots_[slot];
    if (found < 0) {
      found = static_cast<int>(seen_.size());
      seen_.push_back(Seen{std::string(folded, n), hash, Match(folded, n)});
      Place(found);
    }
    int pattern = seen_[static_cast<size_t>(found)].pattern;
    if (pattern < 0) return -1;
    *prefix = patterns_[static_cast<size_t>(pattern)].prefix;
    int at = patterns_[static_cast<size_t>(pattern)].at;
    if (seen_.size() >= kMaxSeen) Forget();
    return at;
  }

 private:
  struct Pattern {
    std::string text;  // folded
    size_t prefix = 0;
    int at = -1;
    bool operator==(const Pattern& o) const { return at == o.at && text == o.text; }
  };
  struct Seen {
    std::string path;  // folded
    uint64_t hash;
    int pattern;  // in patterns_, -1 for none
  };

  int Match(const char* folded, size_t n) const {
    for (size_t k = 0; k < patterns_.size(); ++k) {
      const Pattern& p = patterns_[k];
      if (p.prefix > n || memcmp(p.text.data(), folded, p.prefix) != 0) continue;
      if (MatchesPattern(p.text.data(), p.text.size(), folded, n)) return static_cast<int>(k);
    }
    return -1;
  }

  void Forget() {
    seen_.clear();
    slots_.clear();
  }

  // The slot of the path, or the free one it would take.
  size_t Slot(const char* folded, size_t n, uint64_t hash) const {
    if (slots_.empty()) return 0;
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask;; s = (s + 1) & mask) {
      int at = slots_[s];
      if (at < 0) return s;
      const Seen& e = seen_[static_cast<size_t>(at)];
      if (e.hash == hash && e.path.size() == n && memcmp(e.path.data(), folded, n) == 0) return s;
    }
  }

  void Place(int at) {
    if (seen_.size() * 2 > slots_.size()) {
      slots_.assign(std::max<size_t>(16, slots_.size() * 2), -1);
      for (size_t i = 0; i < seen_.size(); ++i) {
        const Seen& e = seen_[i];
        slots_[Slot(e.path.data(), e.path.size(), e.hash)] = static_cast<int>(i);
      }
      return;
    }
    const Seen& e = seen_[static_cast<size_t>(at)];
    slots_[Slot(e.path.data(), e.path.size(), e.hash)] = at;
  }

  unsigned long long built_ = 0;
  const INDEX* items_ = nullptr;
  int count_ = -1;
  std::vector<Pattern> patterns_;
  std::vector<Seen> seen_;
  std::vector<int> slots_;  // a power of two, at least twice seen_
};

// Never destroyed, as lists may be after it.
SideTable<PatternIndex>& ThePatternIndexes() {
  static SideTable<PatternIndex>* indexes = new SideTable<PatternIndex>;
  return *indexes;
}

// The place of list's pattern that holds the path, -1 for none.
int PatternFor(MYDATA& list, const char* path, size_t n, size_t* prefix) {
  if (list.count == 0) return -1;
  SideTable<PatternIndex>& indexes = ThePatternIndexes();
  std::lock_guard<std::mutex> hold(indexes.lock);
  PatternIndex& index = indexes.Of(&list);
  if (!index.Current(list.items, list.count)) index.Build(list);
  if (index.Empty()) return -1;
  return index.Lookup(path, n, prefix);
}

}  // namespace

bool IsPatternRule(const char* name) { return strpbrk(name, "*?") != nullptr; }

size_t LiteralPrefix(const char* pattern, size_t n) {
  size_t i = 0;
  while (i < n && !IsWild(pattern[i])) ++i;
  return i;
}

bool MatchesPattern(const char* p, size_t pn, const char* s, size_t n) {
  if (n >= sizeof(ENTRY::name)) return false;  // no rule names such a path
  // reach[i]: the pattern so far matches the path's first i bytes.
  unsigned char reach[sizeof(ENTRY::name) + 1], next[sizeof(ENTRY::name) + 1];
  memset(reach, 0, n + 1);
  reach[0] = 1;
  for (size_t k = 0; k < pn;) {
    memset(next, 0, n + 1);
    bool any = false;
    if (p[k] == '*' && k + 1 < pn && p[k + 1] == '*') {
      const size_t from = k;
      while (k < pn && p[k] == '*') ++k;
      bool open = false;
      for (size_t i = 0; i <= n; ++i) {
        open = open || reach[i];
        next[i] = open;
      }
      // "/**/": the separator before it may also be the one after it.
      if (from > 0 && IsSeparator(p[from - 1]) && k < pn && IsSeparator(p[k]))
        for (size_t i = 1; i <= n; ++i)
          if (reach[i]) next[i - 1] = 1;
      any = open;
    } else if (p[k] == '*') {
      ++k;
      for (size_t i = 0; i <= n; ++i) {
        next[i] = reach[i] || (i > 0 && next[i - 1] && !IsSeparator(s[i - 1]));
        any = any || next[i];
      }
    } else {
      const char c = FoldAscii(p[k]);
      const bool one = c == '?';
      ++k;
      for (size_t i = 0; i < n; ++i)
        if (reach[i] && (one ? !IsSeparator(s[i]) : FoldAscii(s[i]) == c)) next[i + 1] = 1, any = true;
    }
    if (!any) return false;
    memcpy(reach, next, n + 1);
  }
  return reach[n] != 0;
}

bool HoldsPrograms(const MYDATA& list, int at) {
  if (at < 0 || at >= list.count || !list.items[at].data || list.items[at].size < sizeof(ENTRY)) return false;
  const ENTRY* e = list.At(at);
  return memchr(e->name, '\0', sizeof e->name) && (e->mask != 0 || AtTextAt(list, at, nullptr));
}

RuleAt HoldingRule(MYDATA& first, MYDATA& second, const char* path) {
  RuleAt found;
  if (!path[0]) return found;
  for (MYDATA* list : {&first, &second}) {
    int at = FindIndex(*list, path);
    if (HoldsPrograms(*list, at)) {
      found.list = list;
      found.at = at;
      return found;
    }
  }
  size_t n = strnlen(path, sizeof(ENTRY::name));
  if (n == sizeof(ENTRY::name)) return found;
  size_t firstPrefix = 0, secondPrefix = 0;
  int a = PatternFor(first, path, n, &firstPrefix);
  int b = PatternFor(second, path, n, &secondPrefix);
  if (a >= 0 && (b < 0 || firstPrefix >= secondPrefix)) {
    found.list = &first;
    found.at = a;
  } else if (b >= 0) {
    found.list = &second;
    found.at = b;
  }
  return found;
}
