#include "rules/kept_lines.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "rules/at_rule.h"
#include "rules/mydata.h"
#include "rules/rule_line.h"

namespace {
bool IsAtLine(const std::string& line) { return AtTextOfLine(line.data(), line.size(), nullptr); }
}  // namespace

void KeptTable::KeepVerbatim(const void* record, std::string line) {
  bool at = IsAtLine(line);
  auto had = verbatim_.find(record);
  if (had != verbatim_.end()) {
    if (IsAtLine(had->second)) --atLines_;
    had->second = std::move(line);
  } else {
    verbatim_.emplace(record, std::move(line));
  }
  if (at) ++atLines_;
}

void KeptTable::Keep(const char* bytes, size_t n) {
  if (groups_.empty() || groups_.back().after != rules_.size()) groups_.push_back(Group{rules_.size(), std::string()});
  groups_.back().bytes.append(bytes, n);
}

void KeptTable::Forget(const INDEX* items, int count) {
  std::unordered_set<const void*> present;
  present.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) present.insert(items[i].data);
  for (const void*& r : rules_)
    if (r && !present.count(r)) r = nullptr;
  for (auto v = verbatim_.begin(); v != verbatim_.end();) {
    if (present.count(v->first)) {
      ++v;
      continue;
    }
    if (IsAtLine(v->second)) --atLines_;
    v = verbatim_.erase(v);
  }
}

void KeptTable::Forget(const void* record) {
  for (const void*& r : rules_)
    if (r == record) r = nullptr;
  auto had = verbatim_.find(record);
  if (had == verbatim_.end()) return;
  if (IsAtLine(had->second)) --atLines_;
  verbatim_.erase(had);
}

void KeptTable::Append(KeptTable& loaded) {
  // Records loaded after the last group are followed by no line.
  size_t upTo = loaded.groups_.empty() ? 0 : loaded.groups_.back().after;
  if (upTo < loaded.rules_.size()) loaded.rules_.resize(upTo);
  size_t base = rules_.size();
  // All room first: a table is never left part merged. The lines of mask 0
  // move over as the map's own nodes, which needs none.
  rules_.reserve(base + loaded.rules_.size());
  groups_.reserve(groups_.size() + loaded.groups_.size());
  verbatim_.reserve(verbatim_.size() + loaded.verbatim_.size());
  rules_.insert(rules_.end(), loaded.rules_.begin(), loaded.rules_.end());
  for (Group& g : loaded.groups_) groups_.push_back(Group{base + g.after, std::move(g.bytes)});
  verbatim_.merge(loaded.verbatim_);
  // What merge left behind (a record of both, which no load makes) stays counted there.
  size_t left = 0;
  for (const auto& v : loaded.verbatim_) left += IsAtLine(v.second);
  atLines_ += loaded.atLines_ - left;
  loaded.atLines_ = left;
}

std::vector<std::pair<int, size_t>> KeptTable::Places(const MYDATA& list) const {
  // Where each record loaded is now, -1 when gone.
  std::unordered_map<const void*, int> now;
  now.reserve(rules_.size());
  for (const void* r : rules_)
    if (r) now.emplace(r, -1);
  for (int i = 0; i < list.count; ++i) {
    auto f = now.find(list.items[i].data);
    if (f != now.end()) f->second = i;
  }
  std::vector<std::pair<int, size_t>> place;
  place.reserve(groups_.size());
  int last = -1;
  size_t seen = 0;
  for (size_t g = 0; g < groups_.size(); ++g) {
    for (; seen < groups_[g].after; ++seen) {
      const void* r = rules_[seen];
      int at = r ? now.find(r)->second : -1;
      if (at >= 0) last = at;
    }
    place.emplace_back(last, g);
  }
  using Place = std::pair<int, size_t>;
  std::stable_sort(place.begin(), place.end(), [](const Place& a, const Place& b) { return a.first < b.first; });
  return place;
}

void KeptTable::Write(const MYDATA& list, std::string* text) const {
  std::vector<std::pair<int, size_t>> place = Places(list);
  size_t next = 0;
  for (int i = -1; i < list.count; ++i) {
    if (i >= 0) {
      const ENTRY* e = list.At(i);
      auto line = e->mask ? verbatim_.end() : verbatim_.find(e);
      if (line != verbatim_.end()) *text += line->second;
      else WriteRuleLine(text, *e);
    }
    for (; next < place.size() && place[next].first == i; ++next) *text += groups_[place[next].second].bytes;
  }
}

std::string KeptTable::Lines() const {
  std::string out;
  for (const Group& g : groups_) out += g.bytes;
  return out;
}

void KeptTable::Describe(const void* record, std::string* line, std::vector<size_t>* followed) const {
  auto had = verbatim_.find(record);
  if (had != verbatim_.end()) *line = had->second;
  for (size_t r = 0; r < rules_.size(); ++r)
    if (rules_[r] == record) followed->push_back(r);
}

void KeptTable::Restore(const void* record, const std::string& line, const std::vector<size_t>& followed) {
  for (size_t r : followed)
    if (r < rules_.size()) rules_[r] = record;
  try {
    if (!line.empty()) KeepVerbatim(record, line);
  } catch (const std::bad_alloc&) {
    // Written as a rule of mask 0 then, which loads the same.
  }
}

SideTable<KeptTable>& TheKeptTables() {
  static SideTable<KeptTable>* kept = new SideTable<KeptTable>;  // never destroyed, as lists may be after it
  return *kept;
}
