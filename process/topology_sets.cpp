// The sets that the map names (a class, one thread a core, a cache group, a
// node, a package) and the lists of processors that mix them with numbers.
#include "process/topology.h"

#include <string.h>

#include <algorithm>
#include <map>

#include "util/cpulist.h"

namespace {

template <class Pick>
CpuSet SetWhere(const Topology& map, Pick pick) {
  CpuSet set;
  for (const ProcessorPlace& p : map.cpus)
    if (pick(p)) set.Add(p.cpu);
  return set;
}

bool Index(const std::string& word, const char* prefix, int* n) {
  size_t len = strlen(prefix);
  if (word.compare(0, len, prefix) != 0 || word.size() == len || word.size() > len + 4) return false;
  int v = 0;
  for (size_t i = len; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
  }
  *n = v;
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

const char kListHelp[] = "a list of processors 0 to 31 like 0-3,8, set words like performance, or all";
const char kWideListHelp[] = "a list of processors 0 to 8191 like 0-7,64-71, or set words like performance";

}  // namespace

namespace {

// The word's processors on the map, empty or not; false, with the reason,
// for a word that is no set or names a group this machine has not.
bool PickSet(const Topology& map, const std::string& given, CpuSet* set, std::string* why) {
  const std::string word = Lower(given);
  int n = 0;
  if (word == "performance" || word == "efficiency") {
    // Where cores do not differ, every processor is both.
    ProcessorClass want = word == "performance" ? kPerformance : kEfficiency;
    *set = SetWhere(map, [&](const ProcessorPlace& p) { return !map.classes || p.cls == want; });
  } else if (word == "one-per-core") {
    // The first thread of each core that the map holds: a confined map may
    // hold a core's second thread alone.
    std::map<int, int> first;
    for (const ProcessorPlace& p : map.cpus) {
      auto at = first.emplace(p.core, p.thread).first;
      at->second = std::min(at->second, p.thread);
    }
    *set = SetWhere(map, [&](const ProcessorPlace& p) { return p.thread == first[p.core]; });
  } else if (Index(word, "cache:", &n)) {
    if (n >= map.caches) {
      *why = map.caches ? "this machine has level-3 cache groups 0 to " + std::to_string(map.caches - 1) + ", no '" +
                              given + "'"
                        : "this machine tells of no level-3 cache, so there is no '" + given + "'";
      return false;
    }
    *set = SetWhere(map, [&](const ProcessorPlace& p) { return p.cache == n; });
  } else if (Index(word, "node:", &n)) {
    if (std::find(map.nodes.begin(), map.nodes.end(), n) == map.nodes.end()) {
      std::string list;
      for (int node : map.nodes) list += (list.empty() ? "" : ",") + std::to_string(node);
      *why = "this machine has NUMA nodes " + list + ", no '" + given + "'";
      return false;
    }
    *set = SetWhere(map, [&](const ProcessorPlace& p) { return p.node == n; });
  } else if (Index(word, "package:", &n)) {
    if (n >= map.packages) {
      *why = "this machine has packages 0 to " + std::to_string(map.packages - 1) + ", no '" + given + "'";
      return false;
    }
    *set = SetWhere(map, [&](const ProcessorPlace& p) { return p.package == n; });
  } else {
    *why = "'" + given + "' is no processor set (performance, efficiency, one-per-core, cache:N, node:N, package:N)";
    return false;
  }
  return true;
}

std::vector<std::string> AllWords(const Topology& map) {
  std::vector<std::string> words = {"performance", "efficiency", "one-per-core"};
  for (int i = 0; i < map.caches; ++i) words.push_back("cache:" + std::to_string(i));
  for (int node : map.nodes) words.push_back("node:" + std::to_string(node));
  for (int i = 0; i < map.packages; ++i) words.push_back("package:" + std::to_string(i));
  return words;
}

}  // namespace

bool SetWordKnown(const std::string& given) {
  const std::string word = Lower(given);
  int n = 0;
  return word == "performance" || word == "efficiency" || word == "one-per-core" || Index(word, "cache:", &n) ||
         Index(word, "node:", &n) || Index(word, "package:", &n);
}

CpuSet MapProcessors(const Topology& map) {
  CpuSet set;
  for (const ProcessorPlace& p : map.cpus) set.Add(p.cpu);
  return set;
}

bool NamedSet(const Topology& map, const std::string& given, DWORD* mask, std::string* why) {
  CpuSet set;
  if (!PickSet(map, given, &set, why)) return false;
  const DWORD m = set.Low32();
  if (!m) {
    *why = "the set '" + given + "' has none of processors 0 to 31 on this machine";
    if (!map.confinedTo.empty())
      *why =
          "the set '" + given + "' has none of processors 0 to 31 that Quorvane may use: it is " + ConfinementNote(map);
    return false;
  }
  *mask = m;
  return true;
}

bool NamedSet(const Topology& map, const std::string& given, CpuSet* out, std::string* why) {
  CpuSet set;
  if (!PickSet(map, given, &set, why)) return false;
  if (set.Empty()) {
    *why = "the set '" + given + "' has no processor on this machine";
    if (!map.confinedTo.empty())
      *why = "the set '" + given + "' has no processor that Quorvane may use: it is " + ConfinementNote(map);
    return false;
  }
  *out = std::move(set);
  return true;
}

std::vector<std::string> SetWords(const Topology& map) {
  const DWORD all = MapProcessors(map).Low32();
  std::vector<std::string> out;
  for (const std::string& w : AllWords(map)) {
    DWORD mask = 0;
    std::string why;
    if (NamedSet(map, w, &mask, &why) && mask != all) out.push_back(w);
  }
  return out;
}

std::vector<std::string> SetWordsAll(const Topology& map) {
  const CpuSet all = MapProcessors(map);
  std::vector<std::string> out;
  for (const std::string& w : AllWords(map)) {
    CpuSet set;
    std::string why;
    if (NamedSet(map, w, &set, &why) && set != all) out.push_back(w);
  }
  return out;
}

std::string SetNameOf(const Topology& map, DWORD mask) {
  for (const std::string& w : SetWords(map)) {
    DWORD m = 0;
    std::string why;
    if (NamedSet(map, w, &m, &why) && m == mask) return w;
  }
  return "";
}

std::string SetNameOf(const Topology& map, const CpuSet& set) {
  for (const std::string& w : SetWordsAll(map)) {
    CpuSet s;
    std::string why;
    if (NamedSet(map, w, &s, &why) && s == set) return w;
  }
  return "";
}

bool ParseProcessors(const char* text, const Topology& map, DWORD* mask, std::string* why) {
  std::string all = text ? text : "";
  DWORD m = 0;
  size_t from = 0;
  for (;;) {
    size_t comma = all.find(',', from);
    std::string item = Trimmed(all.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    DWORD part = 0;
    bool word = !item.empty() && ((item[0] >= 'a' && item[0] <= 'z') || (item[0] >= 'A' && item[0] <= 'Z'));
    if (word) {
      if (map.cpus.empty()) {
        *why = "this system does not tell which processor is which, so '" + item + "' names none";
        return false;
      }
      if (!NamedSet(map, item, &part, why)) return false;
    } else if (!ParseCpuList(item.c_str(), &part)) {
      *why = "bad processor list '" + all + "': " + kListHelp;
      return false;
    }
    m |= part;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  *mask = m;
  return true;
}

bool ParseProcessors(const char* text, DWORD* mask, std::string* why) {
  Topology map;
  bool words = false;
  for (const char* p = text; p && *p; ++p)
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) words = true;
  DWORD error = 0;
  if (words && !ReadTopology(&map, &error)) map = Topology();
  return ParseProcessors(text, map, mask, why);
}

bool ParseProcessors(const char* text, const Topology& map, CpuSet* set, std::string* why) {
  std::string all = text ? text : "";
  CpuSet s;
  size_t from = 0;
  for (;;) {
    size_t comma = all.find(',', from);
    std::string item = Trimmed(all.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    CpuSet part;
    bool word = !item.empty() && ((item[0] >= 'a' && item[0] <= 'z') || (item[0] >= 'A' && item[0] <= 'Z'));
    if (word) {
      if (map.cpus.empty()) {
        *why = "this system does not tell which processor is which, so '" + item + "' names none";
        return false;
      }
      if (!NamedSet(map, item, &part, why)) return false;
    } else if (!ParseCpuSet(item.c_str(), &part)) {
      *why = "bad processor list '" + all + "': " + kWideListHelp;
      return false;
    }
    s |= part;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  *set = std::move(s);
  return true;
}
