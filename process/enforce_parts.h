// What the files of the enforcement pass share: enforce.cpp walks the
// processes, enforce_told.cpp keeps what the passes remember between them,
// enforce_report.cpp reads what a set came to and says it. Nothing outside
// them includes this.
#pragma once

#include <string>

#include "platform/win.h"
#include "process/status.h"
#include "util/cpuset.h"

namespace pass {

// Why a process is reported, one bit each: a process is told once a cause.
enum Cause : unsigned { kPinned = 1, kOtherUser = 2, kRefused = 4, kConfined = 8, kDisjoint = 16 };

// How a set went, as read back: the processors the process got (0 when the
// set failed), and whether its control group cut the rule or allows none of it.
struct Outcome {
  DWORD err = 0;
  DWORD got = 0;
  DWORD allowed = 0;  // what its control group allows, read only for kConfined and kDisjoint
  unsigned cause = 0;
};

// The same for a rule of an "@" text, at any width.
struct WideOutcome {
  DWORD err = 0;
  CpuSet got;
  CpuSet allowed;
  unsigned cause = 0;
};

// enforce_sets.cpp

// What an "@" rule's text gives here, resolved once a text and again only
// after the rules were loaded anew or the processors this copy may give
// changed, each looked at once a pass. Enforcement thread only.
const ResolvedSet& ResolvedAt(const std::string& text);
// A pass starts: its first "@" rule looks again at the loads and the processors.
void SetsPassStarts();
// The processors this copy may give, as the last look read them.
const CpuSet& SystemProcessors();

// enforce_told.cpp

// A rule that names none of this machine's processors, told once until its
// mask changes; ForgetTold when it gives processors again.
void TellNoneHere(const char* path, DWORD mask, DWORD present);
void ForgetTold(const char* path);
// An "@" rule that gives not all it names here (or nothing, or is unread),
// told once until its text or how it comes out changes; one that comes out
// whole is forgotten.
void TellAt(const char* path, const std::string& text, const ResolvedSet& set);

// Counts a pass, so that what it does not meet can be forgotten after it.
void PassStarts(bool reporting);
// A process that needed no set this pass is still there.
void StillThere(DWORD pid);
// Whether cause is new for the process at pid; it counts as met either way.
bool FirstReport(DWORD pid, const char* path, unsigned cause);
// A process that its control group keeps off its rule: left be while the rule
// and its mask stay as they were when it was remembered.
bool StillConfined(DWORD pid, DWORD given, DWORD mask);
void RememberConfined(DWORD pid, DWORD given, DWORD mask, DWORD allowed);
bool StillConfined(DWORD pid, const CpuSet& given, const CpuSet& now);
void RememberConfined(DWORD pid, const CpuSet& given, const CpuSet& now, const CpuSet& allowed);
// After a whole pass: the processes it did not meet have ended (or lost
// their rule).
void ForgetUnmet(bool reporting);

// enforce_report.cpp

// What the process's control group allows; 0 when it cannot be read.
DWORD AllowedOf(DWORD pid);
// Sets o->cause from the set's error and what it got.
void Classify(DWORD pid, DWORD given, Outcome* o);
// One line to Thread1Report, the first time a process meets o's cause.
void Report(DWORD pid, const char* path, DWORD given, const Outcome& o);
// The same at any width. What a control group allows is known for
// processors 0 to 63 alone: above them it counts as allowed.
CpuSet AllowedSetOf(DWORD pid, const CpuSet& want);
void Classify(DWORD pid, const CpuSet& given, WideOutcome* o);
void Report(DWORD pid, const char* path, const CpuSet& given, const WideOutcome& o);

}  // namespace pass
