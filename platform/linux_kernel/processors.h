// The machine's processors as masks and sets.
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "platform/win.h"

namespace qv {

// A processor set as wide as its highest processor, in the kernel's own
// layout (processor n is bit n % kBits of word n / kBits), so that it goes to
// the affinity calls as it is. A word is as wide as a KAFFINITY: word g is
// processor group g.
class Processors {
 public:
  static constexpr int kBits = 8 * sizeof(unsigned long);
  // The most processors a set holds: past any kernel's NR_CPUS, so that a
  // list of a wrong range costs no more than this.
  static constexpr int kMost = 65536;

  void Add(int cpu);
  bool Has(int cpu) const {
    return cpu >= 0 && static_cast<size_t>(cpu / kBits) < words.size() && (words[cpu / kBits] >> (cpu % kBits) & 1);
  }
  // Keeps the room, for a reuse that allocates nothing.
  void Clear() { words.assign(words.size(), 0); }
  bool Empty() const;
  int Count() const;
  // -1 for none.
  int Highest() const;
  std::vector<int> List() const;
  unsigned long Word(size_t w) const { return w < words.size() ? words[w] : 0; }
  // Processors 0 on, as wide as a mask.
  DWORD_PTR Mask() const { return static_cast<DWORD_PTR>(Word(0)); }
  void Or(const Processors& other);
  void And(const Processors& other);
  bool Contains(const Processors& other) const;
  bool operator==(const Processors& other) const { return Contains(other) && other.Contains(*this); }

  std::vector<unsigned long> words;  // words past the highest may be there, all 0
};

// The bytes of a set that the kernel's affinity calls take: as many words as
// its processor ids need (nr_cpu_ids, the possible processors' count),
// grown when the kernel refuses a read as too small for it.
size_t KernelSetBytes();
// A thread's processors, read with a size the kernel accepts; false, with
// errno, when it cannot be read. set keeps its room from call to call.
bool ReadAffinity(pid_t tid, Processors* set);
// sched_setaffinity of the set, as wide as its words; false with errno.
bool WriteAffinity(pid_t tid, const Processors& set);

// The processors of a list as the kernel writes them ("0-3,5,8-9") added to
// set, up to Processors::kMost; how many were added.
int ReadProcessorList(const char* text, size_t n, Processors* set);

// What the machine has, as read at one time.
struct Machine {
  Processors online, present;
  int groups = 1;  // as many as the highest present processor needs
};
// The machine now: online and present lists, the count of online
// processors as sysconf gives it where /sys cannot be read.
std::shared_ptr<const Machine> ReadMachineProcessors();
// The same, read again only when the last reading is older than 100 ms: for
// the system mask of affinity calls, which come by the thousand in a pass.
// Budget: one reading. Without it most/floor goes from 1.43 to 2.58 (medians
// of BM_SideBySide).
std::shared_ptr<const Machine> RecentMachine();

// Processors 0 to 31, or to 63 on a 64-bit build, as Windows gives a mask.
DWORD_PTR MaskOfSet(const Processors& set);
// The online processors as a mask, and all of them in all when given; count
// (the mask's processors) may be null.
DWORD_PTR OnlineProcessorMask(DWORD* count, Processors* all = nullptr);
// The mask of RecentMachine's online processors.
DWORD_PTR RecentOnlineProcessorMask();
// The processors that the cpuset of pid's control group allows (0 for the
// caller itself); false where no cpuset confines it or it cannot be read.
// Not cached: a process moves between groups and a group's set changes.
bool ConfinedProcessors(pid_t pid, Processors* set);
// The online processors, whatever their numbers, ascending, that the cpuset
// of the caller's own group allows, where it allows some and not all.
bool OwnConfinement(std::vector<int>* cpus);
// The online processors that the caller itself may run on: its own cpuset's
// share of them (its affinity set by a user is no confinement); never none.
void OwnProcessors(const Machine& machine, Processors* own);
DWORD_PTR OwnProcessorMask(DWORD* count);
// What a process mask set gives each thread: its processors, but the system
// mask stands for every online processor, those it has no bit for included,
// so that setting it frees a process on a machine wider than a mask.
void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const Processors& online, Processors* set);

// Every thread of the process gets the set. Threads that start meanwhile
// inherit the set of the thread that starts them, which may not be set yet,
// so the task list is read again until it shows no thread not yet set. 0
// when set, else the error (ERROR_ACCESS_DENIED: some thread refused it, or
// the kernel refused every one as not the caller's; ERROR_INVALID_PARAMETER:
// none could be set, as when the set has none of the process's cpuset).
DWORD SetEveryThread(pid_t pid, const Processors& set);

}  // namespace qv
