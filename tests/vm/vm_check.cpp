// Runs as a virtual machine's only program, on more processors than a rule can
// name: a rule confines a real process to its subset, freeing gives back every
// online processor, the list's 32-bit view shows bits 0-31, and the pass sets
// back only what it should. Each check prints what the kernel showed.
//   qv_vm_check TARGET [PROCESSORS [packages2]]
// TARGET: a static qv_sleeper; PROCESSORS: how many the machine must have;
// packages2: it was made of two packages of cores of two threads, numbered
// package by package, each package a NUMA node and a level-3 cache, which
// its map must show.
// As the machine's first process it is its init too: it mounts what the
// checks read, runs them, and powers the machine off.
#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/topology.h"
#include "rules/container.h"
#include "tests/support/process.h"

namespace {

// Far above any machine this runs on; the kernel refuses a set smaller than its own.
constexpr int kMostCpus = 1024;
using ThreadCpus = std::vector<bool>;

int failures = 0, checks = 0;

void Check(bool ok, const char* what, const std::string& saw) {
  ++checks;
  if (!ok) ++failures;
  printf("QV-VM check %s: %s; saw %s\n", what, ok ? "ok" : "FAILED", saw.c_str());
  fflush(stdout);
}

std::string ListOf(const ThreadCpus& set) {
  std::string out;
  for (int cpu = 0; cpu < kMostCpus; ++cpu) {
    if (!set[cpu]) continue;
    int last = cpu;
    while (last + 1 < kMostCpus && set[last + 1]) ++last;
    if (!out.empty()) out += ",";
    out += std::to_string(cpu);
    if (last > cpu) out += "-" + std::to_string(last);
    cpu = last;
  }
  return out.empty() ? "none" : out;
}

ThreadCpus SetOf(std::initializer_list<int> cpus) {
  ThreadCpus set(kMostCpus);
  for (int cpu : cpus) set[cpu] = true;
  return set;
}

// Read here, not through the layer under test.
ThreadCpus Online() {
  ThreadCpus set(kMostCpus);
  std::ifstream in("/sys/devices/system/cpu/online");
  std::string text;
  std::getline(in, text);
  const char* p = text.c_str();
  while (*p >= '0' && *p <= '9') {
    char* end;
    long first = strtol(p, &end, 10), last = first;
    if (*end == '-') last = strtol(end + 1, &end, 10);
    for (long cpu = first; cpu <= last && cpu < kMostCpus; ++cpu) set[cpu] = true;
    p = *end == ',' ? end + 1 : end;
  }
  return set;
}

bool GetThreadSet(pid_t tid, ThreadCpus* set) {
  cpu_set_t* raw = CPU_ALLOC(kMostCpus);
  const size_t size = CPU_ALLOC_SIZE(kMostCpus);
  CPU_ZERO_S(size, raw);
  bool ok = sched_getaffinity(tid, size, raw) == 0;
  set->assign(kMostCpus, false);
  for (int cpu = 0; ok && cpu < kMostCpus; ++cpu) (*set)[cpu] = CPU_ISSET_S(cpu, size, raw);
  CPU_FREE(raw);
  return ok;
}

bool SetThreadSet(pid_t tid, const ThreadCpus& set) {
  cpu_set_t* raw = CPU_ALLOC(kMostCpus);
  const size_t size = CPU_ALLOC_SIZE(kMostCpus);
  CPU_ZERO_S(size, raw);
  for (int cpu = 0; cpu < kMostCpus; ++cpu)
    if (set[cpu]) CPU_SET_S(cpu, size, raw);
  bool ok = sched_setaffinity(tid, size, raw) == 0;
  CPU_FREE(raw);
  return ok;
}

// Whether every thread of the process is on exactly `want`; saw tells each
// thread's set.
bool AllThreadsOn(pid_t pid, const ThreadCpus& want, std::string* saw) {
  std::vector<pid_t> tids = qvtest::ThreadIds(pid);
  bool all = tids.size() > 1;  // the sleeper runs several
  *saw = std::to_string(tids.size()) + " threads:";
  for (pid_t tid : tids) {
    ThreadCpus set;
    if (!GetThreadSet(tid, &set)) {
      *saw += " " + std::to_string(tid) + "=unreadable";
      all = false;
      continue;
    }
    *saw += " " + std::to_string(tid) + "=" + ListOf(set);
    if (set != want) all = false;
  }
  return all;
}

std::string Hex(DWORD v) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

std::string WideHex(DWORD_PTR v) {
  char text[24];
  snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// The processors of the set that a mask as wide as DWORD_PTR has bits for.
DWORD_PTR MaskOf(const ThreadCpus& set) {
  DWORD_PTR mask = 0;
  for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
    if (set[cpu]) mask |= DWORD_PTR{1} << cpu;
  return mask;
}

// As "&Save" gives the mask to every running instance of the selected program.
void Apply(const char* path, DWORD mask) {
  lstrcpynA(fname, path, sizeof fname);
  EnumProcs(MyProcessEnumerator_Set, static_cast<LONG>(mask));
}

void AddRule(const char* path, DWORD mask) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  lstrcpynA(e.name, path, sizeof e.name);
  e.mask = mask;
  std::lock_guard<std::mutex> hold(containerLock);
  container.Add(&e, sizeof e);
}

}  // namespace

int RunChecks(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s TARGET [PROCESSORS]\n", argv[0]);
    return 2;
  }
  const std::string target = argv[1];
  const int wanted = argc > 2 ? atoi(argv[2]) : 40;
  const ThreadCpus online = Online();
  int count = 0;
  for (bool on : online) count += on;

  Check(count == wanted && count > 32, "machine", std::to_string(count) + " processors online: " + ListOf(online));
  if (count <= 32) {
    printf("QV-VM-RESULT: FAIL (no more than 32 processors: nothing here tells the fault)\n");
    return 1;
  }

  // The ruled program, and one of another name that has no rule.
  const std::string other = "/tmp/qv-other";
  if (!qvtest::CopyExecutable(target, other)) {
    printf("QV-VM-RESULT: FAIL (cannot copy %s to %s)\n", target.c_str(), other.c_str());
    return 1;
  }
  qvtest::Child ruled(target, {"6"});
  qvtest::Child unruled(other, {"6"});
  if (ruled.pid() <= 0 || unruled.pid() <= 0) {
    printf("QV-VM-RESULT: FAIL (the targets did not start)\n");
    return 1;
  }
  std::string saw;
  Check(AllThreadsOn(ruled.pid(), online, &saw), "start: the target runs on every processor", saw);

  // The layer's masks are as wide as DWORD_PTR, as Windows' are.
  DWORD_PTR processMask = 0, systemMask = 0;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(ruled.pid()));
  BOOL read = process && GetProcessAffinityMask(process, &processMask, &systemMask);
  if (process) CloseHandle(process);
  Check(read && processMask == MaskOf(online) && systemMask == MaskOf(online),
        ("layer: process and system mask of a process on all are " + WideHex(MaskOf(online))).c_str(),
        read ? "process " + WideHex(processMask) + ", system " + WideHex(systemMask) : std::string("no reading"));

  // (c) The list's item data, which ticks box i for bit i.
  DWORD view = GetProcessAffinity(static_cast<DWORD>(ruled.pid()));
  Check(view == 0xFFFFFFFFu, "(c) list view of a process on all: all 32 boxes", Hex(view));

  // (a) A rule of processors 0 and 2, applied as "&Save" applies it.
  const DWORD rule = 0x5;
  Apply(target.c_str(), rule);
  Check(AllThreadsOn(ruled.pid(), SetOf({0, 2}), &saw), "(a) rule 0,2 confines every thread", saw);
  view = GetProcessAffinity(static_cast<DWORD>(ruled.pid()));
  Check(view == rule, "(c) list view of the ruled process: boxes 0 and 2", Hex(view));

  // (b) Freeing: the saved mask is the dialog's full mask.
  const DWORD full = GetCPUMask();
  Apply(target.c_str(), full);
  Check(AllThreadsOn(ruled.pid(), online, &saw),
        ("(b) freeing with the dialog's full mask " + Hex(full) + " gives every thread all processors").c_str(), saw);
  view = GetProcessAffinity(static_cast<DWORD>(ruled.pid()));
  Check(view == 0xFFFFFFFFu, "(c) list view of the freed process: all 32 boxes", Hex(view));

  // (d) The pass: the process with no rule stays on all; the ruled one,
  // moved within 0-31 behind the program's back, is set back.
  AddRule(target.c_str(), rule);
  for (pid_t tid : qvtest::ThreadIds(ruled.pid())) SetThreadSet(tid, SetOf({1}));
  Check(AllThreadsOn(ruled.pid(), SetOf({1}), &saw), "(d) setup: the ruled process moved to 1", saw);
  EnforcementPass();
  Check(AllThreadsOn(unruled.pid(), online, &saw), "(d) the pass leaves a process with no rule on all", saw);
  Check(AllThreadsOn(ruled.pid(), SetOf({0, 2}), &saw), "(d) the pass sets the ruled process back to 0,2", saw);

  // (d) A ruled process that someone gave processors above 31 as well: the
  // rule names none of them, and matches on those it names.
  ThreadCpus wider = SetOf({0, 2});
  for (int cpu = 32; cpu < kMostCpus; ++cpu) wider[cpu] = online[cpu];
  for (pid_t tid : qvtest::ThreadIds(ruled.pid())) SetThreadSet(tid, wider);
  view = GetProcessAffinity(static_cast<DWORD>(ruled.pid()));
  Check(view == rule, ("(c) list view of the ruled process on " + ListOf(wider) + ": boxes 0 and 2").c_str(),
        Hex(view));
  EnforcementPass();
  Check(AllThreadsOn(ruled.pid(), wider, &saw), ("(d) the pass leaves the ruled process on " + ListOf(wider)).c_str(),
        saw);

  if (argc > 3 && strcmp(argv[3], "packages2") == 0) {
    // The map as the program reads it, against what the machine was made of.
    Topology map;
    DWORD error = 0;
    const bool known = ReadTopology(&map, &error);
    bool same = known && static_cast<int>(map.cpus.size()) == count && map.packages == 2 && map.caches == 2 &&
                map.nodes == std::vector<int>{0, 1} && !map.classes;
    std::string lines;
    for (const ProcessorPlace& p : map.cpus) {
      const int half = p.cpu >= count / 2;
      if (p.package != half || p.node != half || p.cache != half || p.core != p.cpu / 2 || p.thread != p.cpu % 2 ||
          p.threads != 2) {
        same = false;
        lines += " [" + DescribeProcessor(map, p.cpu) + "]";
      }
    }
    Check(same, "map: 2 packages, caches and nodes of cores of two threads",
          known ? std::to_string(map.cpus.size()) + " processors, " + std::to_string(map.packages) + " packages, " +
                      std::to_string(map.caches) + " level-3 caches, " + std::to_string(map.nodes.size()) + " nodes" +
                      (lines.empty() ? "" : "; differing:" + lines)
                : "no map, error " + std::to_string(error));

    // One thread per core, given to a real process as --set gives it.
    DWORD mask = 0;
    std::string why;
    const bool parsed = ParseProcessors("one-per-core", &mask, &why);
    Check(parsed && mask == 0x55555555u, "one-per-core is the even processors 0-30", parsed ? Hex(mask) : why);
    if (parsed) {
      SetProcessAffinity(ruled.pid(), mask);
      ThreadCpus evens(kMostCpus);
      for (int cpu = 0; cpu < 32; cpu += 2) evens[cpu] = true;
      Check(AllThreadsOn(ruled.pid(), evens, &saw), "one-per-core confines every thread", saw);
    }
    // Sets are masks of processors 0 to 31: where node 1 starts beyond them,
    // it is refused.
    const bool node = ParseProcessors("node:1", &mask, &why);
    if (count / 2 < 32)
      Check(node && mask == static_cast<DWORD>(0xFFFFFFFFull << (count / 2)), "node:1 within 0-31",
            node ? Hex(mask) : why);
    else
      Check(!node && why.find("none of processors 0 to 31") != std::string::npos, "node:1 beyond 0-31 is refused",
            node ? Hex(mask) : why);
  }

  if (failures) printf("QV-VM-RESULT: FAIL (%d of %d checks failed)\n", failures, checks);
  else printf("QV-VM-RESULT: PASS (%d checks)\n", checks);
  fflush(stdout);
  return failures ? 1 : 0;
}

int main(int argc, char** argv) {
  if (getpid() != 1) return RunChecks(argc, argv);
  // The kernel hands init the words after "--" on its command line.
  const bool mounted =
      mount("proc", "/proc", "proc", 0, nullptr) == 0 && mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0 &&
      mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr) == 0 && mount("tmpfs", "/tmp", "tmpfs", 0, nullptr) == 0;
  if (!mounted) {
    printf("QV-VM-INIT: cannot mount /proc, /sys, /dev and /tmp: %s\n", strerror(errno));
  } else {
    std::string online;
    std::ifstream("/sys/devices/system/cpu/online") >> online;
    printf("QV-VM-INIT: up, processors online %s\n", online.c_str());
    fflush(stdout);
    const int status = RunChecks(argc, argv);
    printf("QV-VM-INIT: checks ended with status %d\n", status);
  }
  fflush(stdout);
  sync();
  reboot(RB_POWER_OFF);
  return 1;  // init's end would panic the kernel, which also stops the machine
}
