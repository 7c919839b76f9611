// What a rule's processors come to on this machine: an "@" rule's numbers
// and set words resolved against the map, cut to the processors this copy
// may give, and what of it names nothing here.
#include <string>

#include "process/status.h"

namespace {

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

void Note(std::string* why, const std::string& more) { *why += (why->empty() ? "" : "; ") + more; }

ResolvedSet Settle(ResolvedSet r, const CpuSet& system) {
  r.here = r.named & system;
  const CpuSet absent = CpuSet(r.named).Without(system);
  if (!absent.Empty()) Note(&r.why, "CPU " + FormatCpuSet(absent) + " not here");
  r.state = r.here.Empty() ? SetState::kNoneHere : r.why.empty() ? SetState::kHere : SetState::kPart;
  return r;
}

}  // namespace

ResolvedSet ResolveAtText(const std::string& text, const Topology& map, const CpuSet& system) {
  ResolvedSet r;
  // A list read to a NUL would read less than the rule holds.
  if (text.find('\0') != std::string::npos) {
    r.why = "the rule's text holds a NUL";
    return r;
  }
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    const std::string item = Trimmed(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    CpuSet part;
    const bool word = !item.empty() && ((item[0] >= 'a' && item[0] <= 'z') || (item[0] >= 'A' && item[0] <= 'Z'));
    std::string why;
    if (!word) {
      if (!ParseCpuSet(item.c_str(), &part)) {
        r = ResolvedSet();
        r.why = "'" + text + "' is no list of processors or sets";
        return r;
      }
    } else if (!SetWordKnown(item)) {
      // A word of a later version, or a slip: nothing of the rule is sure.
      r = ResolvedSet();
      r.why = "'" + item + "' is no processor set";
      return r;
    } else if (map.cpus.empty()) {
      Note(&r.why, "this system does not tell which processor is which, so '" + item + "' names none");
    } else if (!NamedSet(map, item, &part, &why)) {
      Note(&r.why, why);
    }
    r.named |= part;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return Settle(std::move(r), system);
}

ResolvedSet ResolveMask(DWORD mask, const CpuSet& system) {
  ResolvedSet r;
  r.named = CpuSet::FromMask(mask);
  return Settle(std::move(r), system);
}

const char* SetStateKey(SetState state) {
  switch (state) {
    case SetState::kHere:
      return "here";
    case SetState::kPart:
      return "partly-here";
    case SetState::kNoneHere:
      return "none-here";
    case SetState::kBad:
      return "unreadable";
  }
  return "";
}
