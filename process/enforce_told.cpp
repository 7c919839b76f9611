// What the passes remember between them, and when each memory goes: the
// rules told for naming no processor here, the causes each process was
// reported for, and the processes their control group keeps off their rule.
#include <string.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "process/enforce.h"
#include "process/enforce_parts.h"
#include "rules/container.h"
#include "util/cpulist.h"

namespace pass {

namespace {

// A path that a rule matched fits a rule's name.
struct Folded {
  explicit Folded(const char* path) : size(strnlen(path, sizeof text - 1)) {
    for (size_t i = 0; i < size; i++) {
      text[i] = FoldAscii(path[i]);
    }
  }
  std::string_view view() const { return std::string_view(text, size); }
  char text[sizeof(ENTRY::name)];
  size_t size;
};

// The rules told for naming no processor here, by folded path (as a rule
// matches), with the mask or the "@" text and its outcome they were told
// for: a rule is told again only once that has changed.
struct Told {
  DWORD mask = 0;
  std::string at;  // "" for a mask rule
  SetState state = SetState::kHere;
  bool operator==(const Told& o) const { return mask == o.mask && at == o.at && state == o.state; }
};
std::mutex toldLock;
std::map<std::string, Told, std::less<>> told;
std::atomic<bool> anyTold{false};

// The rule's name as stored, which may differ in case from the process's path.
std::string RuleName(const char* path) {
  std::lock_guard<std::mutex> hold(containerLock);
  int at = container.IndexOf(path);
  return at < 0 ? path : container.At(at)->name;
}

// What each process was reported for, by pid. A pid whose process is not met
// by a pass is forgotten after it, so that a new process of that pid is told
// anew; one met under another path is another process.
struct Reported {
  std::string path;  // folded
  unsigned causes = 0;
  unsigned long pass = 0;
};
std::mutex reportedLock;
std::map<DWORD, Reported> reported;
unsigned long passes;

// Processes whose control group cut their rule (or allows none of it), with
// their mask as read after the set and what the group allowed: while the
// rule and that mask stay, the pass leaves them be, as another set would get
// the same. The kernel rewrites the mask when the group's processors change
// or the process moves, except where an earlier request of the process's own
// outlives the change: for those the group is read again every kRecheck
// passes, a read a minute and no set. Enforcement thread only.
struct Confined {
  DWORD given;
  DWORD mask;
  DWORD allowed;
  unsigned long pass;  // the last that met it
  unsigned long read;  // the one that last read its group
};
std::map<DWORD, Confined> confined;
// The same for "@" rules, at any width.
struct ConfinedWide {
  CpuSet given;
  CpuSet now;
  CpuSet allowed;
  unsigned long pass;
  unsigned long read;
};
std::map<DWORD, ConfinedWide> confinedWide;
unsigned long confinedPasses;
const unsigned long kRecheck = 6;

}  // namespace

namespace {

// Whether what is told of the rule is new: false when it was told already.
bool NewTold(const char* path, const Told& now) {
  std::lock_guard<std::mutex> hold(toldLock);
  auto at = told.emplace(std::string(Folded(path).view()), now);
  if (!at.second) {
    if (at.first->second == now) return false;
    at.first->second = now;
  }
  anyTold = true;
  return true;
}

}  // namespace

void TellAt(const char* path, const std::string& text, const ResolvedSet& set) {
  if (set.state == SetState::kHere) {
    ForgetTold(path);
    return;
  }
  Told now;
  now.at = text;
  now.state = set.state;
  if (!NewTold(path, now) || !Thread1Tell) return;
  const std::string rule = "the rule for " + RuleName(path) + " (@" + text + ")";
  const std::string system = FormatCpuSet(SystemProcessors());
  if (set.state == SetState::kBad)
    Thread1Tell(rule + " cannot be read: " + set.why + "; its processes keep the processors they have");
  else if (set.state == SetState::kNoneHere)
    Thread1Tell(rule + " names none of this machine's processors (it has " + system + "): " + set.why +
                "; its processes keep the processors they have");
  else
    Thread1Tell(rule + " names some processors this machine has not (it has " + system + "): " + set.why +
                "; its processes get CPU " + FormatCpuSet(set.here));
}

void TellNoneHere(const char* path, DWORD mask, DWORD present) {
  Told now;
  now.mask = mask;
  if (!NewTold(path, now)) return;
  if (!Thread1Tell) return;
  Thread1Tell("the rule for " + RuleName(path) + " names processors " + FormatCpuList(mask, ",") +
              ", none of them on this machine (it has " + FormatCpuList(present, ",") +
              "): its processes keep the processors they have");
}

// A rule that gives processors again is told anew if it loses them again.
void ForgetTold(const char* path) {
  if (!anyTold) return;
  Folded key(path);
  std::lock_guard<std::mutex> hold(toldLock);
  auto at = told.find(key.view());
  if (at == told.end()) return;
  told.erase(at);
  anyTold = !told.empty();
}

void PassStarts(bool reporting) {
  confinedPasses++;
  if (!reporting) return;
  std::lock_guard<std::mutex> hold(reportedLock);
  passes++;
}

void StillThere(DWORD pid) {
  std::lock_guard<std::mutex> hold(reportedLock);
  if (reported.empty()) return;
  auto at = reported.find(pid);
  if (at != reported.end()) at->second.pass = passes;
}

bool FirstReport(DWORD pid, const char* path, unsigned cause) {
  std::lock_guard<std::mutex> hold(reportedLock);
  Reported& r = reported[pid];
  Folded folded(path);
  if (r.path != folded.view()) {
    r.path.assign(folded.view());
    r.causes = 0;
  }
  r.pass = passes;
  if (r.causes & cause) return false;
  r.causes |= cause;
  return true;
}

bool StillConfined(DWORD pid, DWORD given, DWORD mask) {
  if (confined.empty()) return false;
  auto at = confined.find(pid);
  if (at == confined.end()) return false;
  Confined& c = at->second;
  bool same = c.given == given && c.mask == mask;
  if (same && confinedPasses - c.read >= kRecheck) {
    c.read = confinedPasses;
    same = AllowedOf(pid) == c.allowed;
  }
  if (!same) {
    confined.erase(at);
    return false;
  }
  c.pass = confinedPasses;
  return true;
}

void RememberConfined(DWORD pid, DWORD given, DWORD mask, DWORD allowed) {
  confined[pid] = Confined{given, mask, allowed, confinedPasses, confinedPasses};
}

bool StillConfined(DWORD pid, const CpuSet& given, const CpuSet& now) {
  if (confinedWide.empty()) return false;
  auto at = confinedWide.find(pid);
  if (at == confinedWide.end()) return false;
  ConfinedWide& c = at->second;
  bool same = c.given == given && c.now == now;
  if (same && confinedPasses - c.read >= kRecheck) {
    c.read = confinedPasses;
    same = AllowedSetOf(pid, given) == c.allowed;
  }
  if (!same) {
    confinedWide.erase(at);
    return false;
  }
  c.pass = confinedPasses;
  return true;
}

void RememberConfined(DWORD pid, const CpuSet& given, const CpuSet& now, const CpuSet& allowed) {
  confinedWide[pid] = ConfinedWide{given, now, allowed, confinedPasses, confinedPasses};
}

// Without the account only the confined are remembered, and often none.
void ForgetUnmet(bool reporting) {
  if (!reporting && confined.empty() && confinedWide.empty()) return;
  for (auto at = confined.begin(); at != confined.end();)
    at = at->second.pass == confinedPasses ? std::next(at) : confined.erase(at);
  for (auto at = confinedWide.begin(); at != confinedWide.end();)
    at = at->second.pass == confinedPasses ? std::next(at) : confinedWide.erase(at);
  std::lock_guard<std::mutex> hold(reportedLock);
  for (auto at = reported.begin(); at != reported.end();)
    at = at->second.pass == passes ? std::next(at) : reported.erase(at);
}

}  // namespace pass
