// Runs as a virtual machine's only program, on more processors than a rule can
// name: a rule confines a real process to its subset, freeing gives back every
// online processor, the list's 32-bit view shows bits 0-31, and the pass sets
// back only what it should; on a machine of two packages and several nodes,
// the map inside the program and the command line's --map, --set, --list and
// --status against what the machine was made of and what the kernel shows.
// Each check prints what the kernel or the program showed.
//   qv_vm_check TARGET [PROCESSORS [nodes=LIST/LIST/...]]
// TARGET: a static qv_sleeper; PROCESSORS: how many the machine must have;
// nodes=: it was made of two packages of cores of two threads, numbered
// package by package, each package a level-3 cache, and NUMA nodes of these
// processors (lists like 0-61, in node order), which its map must show.
// /bin/quorvane-cli is the command line, built statically. The data.txt it
// wrote is sent out whole on the second serial port, and on the console in
// hexadecimal, so that the host can tell that it came unchanged.
// As the machine's first process it is its init too: it mounts what the
// checks read, runs them, and powers the machine off.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/topology.h"
#include "rules/container.h"
#include "tests/support/process.h"

extern char** environ;

namespace {

// Far above any machine this runs on; the kernel refuses a set smaller than its own.
constexpr int kMostCpus = 1024;
// Kept apart from the program's own sets: the kernel's view, read here.
using Processors = std::vector<bool>;

const char kProgram[] = "/bin/quorvane-cli";
const char kDir[] = "/tmp/qv";
const char kExport[] = "/dev/ttyS1";

int failures = 0, checks = 0;

void Check(bool ok, const std::string& what, const std::string& saw) {
  ++checks;
  if (!ok) ++failures;
  // When, in the machine's time: where a slow run spent it.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("QV-VM check %s: %s; saw %s; at %.1f s\n", what.c_str(), ok ? "ok" : "FAILED", saw.c_str(),
         now.tv_sec + now.tv_nsec / 1e9);
  fflush(stdout);
}

std::string ListOf(const Processors& set) {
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

// "0-3,8" as the kernel writes lists; false for anything else.
bool ParseList(const std::string& text, Processors* set) {
  set->assign(kMostCpus, false);
  const char* p = text.c_str();
  while (*p >= '0' && *p <= '9') {
    char* end;
    long first = strtol(p, &end, 10), last = first;
    if (*end == '-') last = strtol(end + 1, &end, 10);
    if (last < first || last >= kMostCpus) return false;
    for (long cpu = first; cpu <= last; ++cpu) (*set)[cpu] = true;
    p = *end == ',' ? end + 1 : end;
  }
  return *p == '\0' || *p == '\n';
}

Processors Range(int first, int last) {
  Processors set(kMostCpus);
  for (int cpu = first; cpu <= last; ++cpu) set[cpu] = true;
  return set;
}

Processors SetOf(std::initializer_list<int> cpus) {
  Processors set(kMostCpus);
  for (int cpu : cpus) set[cpu] = true;
  return set;
}

Processors Online() {
  Processors set;
  std::ifstream in("/sys/devices/system/cpu/online");
  std::string text;
  std::getline(in, text);
  if (!ParseList(text, &set)) set.assign(kMostCpus, false);
  return set;
}

bool SetThreadSet(pid_t tid, const Processors& set) {
  cpu_set_t* raw = CPU_ALLOC(kMostCpus);
  const size_t size = CPU_ALLOC_SIZE(kMostCpus);
  CPU_ZERO_S(size, raw);
  for (int cpu = 0; cpu < kMostCpus; ++cpu)
    if (set[cpu]) CPU_SET_S(cpu, size, raw);
  bool ok = sched_setaffinity(tid, size, raw) == 0;
  CPU_FREE(raw);
  return ok;
}

// Whether every thread of the process is on exactly `want`, each as its
// /proc/PID/task/TID/status tells it; saw has each thread's list.
bool AllThreadsOn(pid_t pid, const Processors& want, std::string* saw) {
  std::vector<pid_t> tids = qvtest::ThreadIds(pid);
  bool all = tids.size() > 1;  // the sleeper runs several
  *saw = std::to_string(tids.size()) + " threads:";
  for (pid_t tid : tids) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
    std::string line, list;
    bool found = false;
    while (!found && std::getline(in, line))
      if (line.rfind("Cpus_allowed_list:", 0) == 0) {
        found = true;
        size_t at = line.find_first_not_of(" \t", line.find(':') + 1);
        list = at == std::string::npos ? "" : line.substr(at);
      }
    Processors set;
    if (!found || !ParseList(list, &set)) {
      *saw += " " + std::to_string(tid) + "=unreadable(" + list + ")";
      all = false;
      continue;
    }
    *saw += " " + std::to_string(tid) + "=" + list;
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
DWORD_PTR MaskOf(const Processors& set) {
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

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What one run of the command line did.
struct Run {
  int status = -1;  // its exit status; -1 when it did not end by itself
  std::string out, err;
  std::string Shown() const {
    std::string s = "status " + std::to_string(status) + ", output [" + out + "]";
    if (!err.empty()) s += ", errors [" + err + "]";
    return s;
  }
};

// The command line with these options, its output in files so that no pipe
// fills while it runs.
Run Program(const std::vector<std::string>& args) {
  Run run;
  const std::string out = "/tmp/qv-run.out", err = "/tmp/qv-run.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{const_cast<char*>(kProgram)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    run.err = std::string("cannot start: ") + strerror(rc);
    return run;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = FileText(out);
  run.err = FileText(err);
  return run;
}

Run InDir(std::vector<std::string> args) {
  args.insert(args.begin(), {"--dir", kDir});
  return Program(args);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The machine as run.sh made it: processor i is core i/2's thread i%2, in
// package 0 for the lower half, 1 for the upper, in the node whose list
// names it.
struct Shape {
  int count = 0;
  std::vector<Processors> nodes;
  int Package(int cpu) const { return cpu >= count / 2; }
  int Node(int cpu) const {
    for (size_t n = 0; n < nodes.size(); ++n)
      if (nodes[n][cpu]) return static_cast<int>(n);
    return -1;
  }
};

bool ParseShape(const char* arg, int count, Shape* shape) {
  if (strncmp(arg, "nodes=", 6) != 0) return false;
  shape->count = count;
  std::stringstream in(arg + 6);
  std::string list;
  while (std::getline(in, list, '/')) {
    Processors set;
    if (!ParseList(list, &set)) return false;
    shape->nodes.push_back(set);
  }
  return !shape->nodes.empty();
}

// The layer and process control, as the dialog and the pass use them.
void CheckLayer(const std::string& target, const Processors& online, pid_t ruled, pid_t unruled) {
  std::string saw;
  Check(AllThreadsOn(ruled, online, &saw), "start: the target runs on every processor", saw);

  // The layer's masks are as wide as DWORD_PTR, as Windows' are.
  DWORD_PTR processMask = 0, systemMask = 0;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(ruled));
  BOOL read = process && GetProcessAffinityMask(process, &processMask, &systemMask);
  if (process) CloseHandle(process);
  Check(read && processMask == MaskOf(online) && systemMask == MaskOf(online),
        "layer: process and system mask of a process on all are " + WideHex(MaskOf(online)),
        read ? "process " + WideHex(processMask) + ", system " + WideHex(systemMask) : std::string("no reading"));

  // (c) The list's item data, which ticks box i for bit i.
  DWORD view = GetProcessAffinity(static_cast<DWORD>(ruled));
  Check(view == 0xFFFFFFFFu, "(c) list view of a process on all: all 32 boxes", Hex(view));

  // (a) A rule of processors 0 and 2, applied as "&Save" applies it.
  const DWORD rule = 0x5;
  Apply(target.c_str(), rule);
  Check(AllThreadsOn(ruled, SetOf({0, 2}), &saw), "(a) rule 0,2 confines every thread", saw);
  view = GetProcessAffinity(static_cast<DWORD>(ruled));
  Check(view == rule, "(c) list view of the ruled process: boxes 0 and 2", Hex(view));

  // (b) Freeing: the saved mask is the dialog's full mask.
  const DWORD full = GetCPUMask();
  Apply(target.c_str(), full);
  Check(AllThreadsOn(ruled, online, &saw),
        "(b) freeing with the dialog's full mask " + Hex(full) + " gives every thread all processors", saw);
  view = GetProcessAffinity(static_cast<DWORD>(ruled));
  Check(view == 0xFFFFFFFFu, "(c) list view of the freed process: all 32 boxes", Hex(view));

  // (d) The pass: the process with no rule stays on all; the ruled one,
  // moved within 0-31 behind the program's back, is set back.
  AddRule(target.c_str(), rule);
  for (pid_t tid : qvtest::ThreadIds(ruled)) SetThreadSet(tid, SetOf({1}));
  Check(AllThreadsOn(ruled, SetOf({1}), &saw), "(d) setup: the ruled process moved to 1", saw);
  EnforcementPass();
  Check(AllThreadsOn(unruled, online, &saw), "(d) the pass leaves a process with no rule on all", saw);
  Check(AllThreadsOn(ruled, SetOf({0, 2}), &saw), "(d) the pass sets the ruled process back to 0,2", saw);

  // (d) A ruled process that someone gave processors above 31 as well: the
  // rule names none of them, and matches on those it names.
  Processors wider = SetOf({0, 2});
  for (int cpu = 32; cpu < kMostCpus; ++cpu) wider[cpu] = online[cpu];
  for (pid_t tid : qvtest::ThreadIds(ruled)) SetThreadSet(tid, wider);
  view = GetProcessAffinity(static_cast<DWORD>(ruled));
  Check(view == rule, "(c) list view of the ruled process on " + ListOf(wider) + ": boxes 0 and 2", Hex(view));
  EnforcementPass();
  Check(AllThreadsOn(ruled, wider, &saw), "(d) the pass leaves the ruled process on " + ListOf(wider), saw);

  MYDATA none;
  std::lock_guard<std::mutex> hold(containerLock);
  container.Swap(none);
}

// The map as the program reads it, against what the machine was made of.
void CheckMap(const Shape& shape, pid_t ruled) {
  Topology map;
  DWORD error = 0;
  const bool known = ReadTopology(&map, &error);
  bool same = known && static_cast<int>(map.cpus.size()) == shape.count && map.packages == 2 && map.caches == 2 &&
              map.nodes.size() == shape.nodes.size() && !map.classes;
  for (size_t n = 0; same && n < map.nodes.size(); ++n) same = map.nodes[n] == static_cast<int>(n);
  std::string lines;
  for (const ProcessorPlace& p : map.cpus) {
    const int package = shape.Package(p.cpu);
    if (p.package != package || p.node != shape.Node(p.cpu) || p.cache != package || p.core != p.cpu / 2 ||
        p.thread != p.cpu % 2 || p.threads != 2) {
      same = false;
      lines += " [" + DescribeProcessor(map, p.cpu) + "]";
    }
  }
  Check(same, "map: 2 packages and caches, " + std::to_string(shape.nodes.size()) + " nodes, cores of two threads",
        known ? std::to_string(map.cpus.size()) + " processors, " + std::to_string(map.packages) + " packages, " +
                    std::to_string(map.caches) + " level-3 caches, " + std::to_string(map.nodes.size()) + " nodes" +
                    (lines.empty() ? "" : "; differing:" + lines)
              : "no map, error " + std::to_string(error));

  // One thread per core, given to a real process as --set gives it.
  DWORD mask = 0;
  std::string why, saw;
  const bool parsed = ParseProcessors("one-per-core", &mask, &why);
  Check(parsed && mask == 0x55555555u, "one-per-core is the even processors 0-30", parsed ? Hex(mask) : why);
  if (parsed) {
    SetProcessAffinity(ruled, mask);
    Processors evens(kMostCpus);
    for (int cpu = 0; cpu < 32; cpu += 2) evens[cpu] = true;
    Check(AllThreadsOn(ruled, evens, &saw), "one-per-core confines every thread", saw);
  }
}

// --map: a header and one line per processor, which the shape foretells.
void CheckMapCommand(const Shape& shape) {
  const Run run = Program({"--map"});
  std::stringstream in(run.out);
  std::string line, differing;
  std::getline(in, line);
  // Past 64 processors the map names each one's processor group.
  const bool header = line == "cpu\tpackage\tcore\tthread\tclass\tcache\tsize\tnode\tgroup";
  int rows = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    const int cpu = rows++;
    const std::string package = std::to_string(shape.Package(cpu));
    if (f.size() != 9 || f[0] != std::to_string(cpu) || f[1] != package || f[2] != std::to_string(cpu / 2) ||
        f[3] != std::to_string(cpu % 2) || f[5] != package || f[7] != std::to_string(shape.Node(cpu)) ||
        f[8] != std::to_string(cpu / 64))
      if (differing.size() < 400) differing += " [" + line + "]";
  }
  Check(
      run.status == 0 && run.err.empty() && header && rows == shape.count && differing.empty(),
      "--map: " + std::to_string(shape.count) + " lines, each processor's package, core, thread, cache, node and group",
      "status " + std::to_string(run.status) + ", " + std::to_string(rows) + " lines" + (header ? "" : ", no header") +
          (differing.empty() ? "" : "; differing:" + differing) +
          (run.err.empty() ? "" : "; errors [" + run.err + "]"));
}

// A rule of processors 0 to 31 through the command line: stored as today,
// given to the running instance, listed, and told held by --status.
void CheckNarrowRule(const std::string& target, pid_t ruled, const Processors& far) {
  Run run = InDir({"--set", target, "0-7"});
  std::string saw;
  Check(run.status == 0, "--set " + target + " 0-7", run.Shown());
  Check(AllThreadsOn(ruled, Range(0, 7), &saw), "--set 0-7: every thread of the running instance on 0-7", saw);
  const std::string data = FileText(std::string(kDir) + "/data.txt");
  Check(Has(data, target + "|00ff"), "data.txt holds the rule as a mask, as ever", "[" + data + "]");

  run = InDir({"--list"});
  Check(run.status == 0 && run.out == target + "\t0-7\t0xff\n", "--list: the rule, 0-7, 0xff", run.Shown());

  const std::string pid = std::to_string(ruled);
  run = InDir({"--status"});
  Check(run.status == 0 && Has(run.out, target + "  CPU 0-7: 1 instance, ") && Has(run.out, "  pid " + pid + "  ") &&
            Has(run.out, "  CPU 0-7  held\n"),
        "--status: the instance on 0-7, held", run.Shown());
  run = InDir({"--status", "--json"});
  Check(run.status == 0 && Has(run.out, "\"cpus\":\"0-7\"") && Has(run.out, "{\"pid\":" + pid + ",") &&
            Has(run.out, "\"state\":\"held\""),
        "--status --json: the instance on 0-7, held", run.Shown());

  // Moved beyond every processor the rule names, behind the program's back.
  for (pid_t tid : qvtest::ThreadIds(ruled)) SetThreadSet(tid, far);
  Check(AllThreadsOn(ruled, far, &saw), "setup: the ruled process moved to " + ListOf(far), saw);
  run = InDir({"--status"});
  Check(run.status == 1 && Has(run.out, "  pid " + pid + "  ") && !Has(run.out, "  held\n"),
        "--status: the instance moved to " + ListOf(far) + " is not held", run.Shown());
  run = InDir({"--set", target, "0-7"});
  const bool back = AllThreadsOn(ruled, Range(0, 7), &saw);  // before saw is read below
  Check(run.status == 0 && back, "--set 0-7 again brings it back", run.Shown() + "; " + saw);
}

// The command line running on its own (--headless), its output in files;
// -1 when it did not start.
pid_t StartProgram(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/tmp/qv-headless.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/tmp/qv-headless.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{const_cast<char*>(kProgram)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Rules beyond processor 31 through the command line: a list of processors
// 64-127, given to every thread of a running instance, stored as a list
// after an @, listed, told by --status and held by the pass of --headless;
// and the sets node:3, node:1 and package:1, each given to every thread of
// another and stored as its processors (a mask where they are within 0-31).
void CheckWideRules(const Shape& shape, const std::string& wide, pid_t widePid, const std::string& other,
                    pid_t otherPid, const Processors& far) {
  const std::string list = ListOf(far), pid = std::to_string(widePid);
  std::string saw;
  Run run = InDir({"--set", wide, list});
  Check(run.status == 0, "--set " + wide + " " + list, run.Shown());
  Check(AllThreadsOn(widePid, far, &saw), "--set " + list + ": every thread of the running instance on " + list, saw);
  std::string data = FileText(std::string(kDir) + "/data.txt");
  Check(Has(data, wide + "|@" + list + "\r\n"), "data.txt holds the rule as a list after an @", "[" + data + "]");
  run = InDir({"--list"});
  Check(run.status == 0 && Has(run.out, wide + "\t" + list + "\t@" + list + "\n"),
        "--list: the rule, " + list + ", @" + list, run.Shown());
  run = InDir({"--status"});
  Check(run.status == 0 && Has(run.out, wide + "  @" + list + "  CPU " + list + ": 1 instance, ") &&
            Has(run.out, "  pid " + pid + "  ") && Has(run.out, "  CPU " + list + "  held\n"),
        "--status: the instance on " + list + ", held", run.Shown());
  run = InDir({"--status", "--json"});
  Check(run.status == 0 && Has(run.out, "\"rule\":\"@" + list + "\"") &&
            Has(run.out, "{\"pid\":" + pid + ",\"threads\":") &&
            Has(run.out, "\"cpus\":\"" + list + "\",\"state\":\"held\""),
        "--status --json: the instance on " + list + ", held", run.Shown());

  // Moved off behind the program's back: told, then set back by the pass.
  for (pid_t tid : qvtest::ThreadIds(widePid)) SetThreadSet(tid, Range(0, 3));
  Check(AllThreadsOn(widePid, Range(0, 3), &saw), "setup: the instance of the " + list + " rule moved to 0-3", saw);
  run = InDir({"--status"});
  Check(run.status == 1 && Has(run.out, "  pid " + pid + "  ") && !Has(run.out, "  CPU " + list + "  held\n"),
        "--status: the instance moved to 0-3 is not held", run.Shown());
  const pid_t headless = StartProgram({"--dir", kDir, "--headless"});
  const bool back = headless > 0 && qvtest::PollUntil([&] { return AllThreadsOn(widePid, far, &saw); }, 120000);
  Check(back, "--headless: its pass sets every thread back on " + list, saw);
  int status = -1;
  if (headless > 0 && kill(headless, SIGTERM) == 0 && waitpid(headless, &status, 0) == headless)
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  Check(status == 0, "--headless ends on SIGTERM with status 0",
        "status " + std::to_string(status) + ", errors [" + FileText("/tmp/qv-headless.err") + "]");

  // The machine's sets, each given to every thread of another program.
  const int half = shape.count / 2;
  const struct {
    const char* word;
    Processors want;
  } kSets[] = {
      {"node:3", shape.nodes.size() > 3 ? shape.nodes[3] : Processors(kMostCpus)},
      {"node:1", shape.nodes.size() > 1 ? shape.nodes[1] : Processors(kMostCpus)},
      {"package:1", Range(half, shape.count - 1)},
  };
  for (const auto& c : kSets) {
    run = InDir({"--set", other, c.word});
    const std::string want = ListOf(c.want);
    const bool on = AllThreadsOn(otherPid, c.want, &saw);
    Check(run.status == 0 && on, std::string("--set ") + c.word + ": every thread on " + want,
          run.Shown() + "; " + saw);
    // Within 0-31 a rule stays a mask, as ever.
    std::string stored = "@" + want;
    int highest = kMostCpus - 1;
    while (highest > 0 && !c.want[highest]) --highest;
    if (highest < 32) {
      char hex[16];
      snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(MaskOf(c.want)));
      stored = hex;
    }
    data = FileText(std::string(kDir) + "/data.txt");
    Check(Has(data, other + "|" + stored + "\r\n"), std::string(c.word) + " stored as " + stored, "[" + data + "]");
  }
}

std::string HexOf(const std::string& bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    char two[3];
    snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

// data.txt, sent whole to the host, which loads it; the console carries it
// too, in hexadecimal, as the host's proof that the port lost nothing.
void ExportRules() {
  const std::string data = FileText(std::string(kDir) + "/data.txt");
  int fd = open(kExport, O_WRONLY | O_NOCTTY);
  bool sent = false;
  if (fd >= 0) {
    termios raw;
    if (tcgetattr(fd, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(fd, TCSANOW, &raw);
    }
    sent = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size()) && tcdrain(fd) == 0;
    close(fd);
  }
  Check(sent && !data.empty(), std::string("data.txt sent on ") + kExport,
        std::to_string(data.size()) + " bytes" + (sent ? "" : std::string(", not sent: ") + strerror(errno)));
  printf("QV-VM-DATA: %s\n", HexOf(data).c_str());

  // What --list makes of them here, each rule's path and value as stored:
  // the host's must be the same. The processors a set names, and the set a
  // rule equals, are the machine's own.
  const Run run = InDir({"--list"});
  std::stringstream in(run.out);
  std::string listed;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    listed += f.size() < 3 ? line + "\n" : f[0] + "\t" + f[2] + "\n";
  }
  Check(run.status == 0 && !listed.empty(), "--list of the rules sent", run.Shown());
  printf("QV-VM-LIST: %s\n", HexOf(listed).c_str());
  fflush(stdout);
}

}  // namespace

int RunChecks(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s TARGET [PROCESSORS [nodes=LIST/...]]\n", argv[0]);
    return 2;
  }
  const std::string target = argv[1];
  const int wanted = argc > 2 ? atoi(argv[2]) : 40;
  const Processors online = Online();
  int count = 0;
  for (bool on : online) count += on;

  Check(count == wanted && count > 32, "machine", std::to_string(count) + " processors online: " + ListOf(online));
  if (count <= 32) {
    printf("QV-VM-RESULT: FAIL (no more than 32 processors: nothing here tells the fault)\n");
    return 1;
  }
  Shape shape;
  if (argc > 3 && !ParseShape(argv[3], count, &shape)) {
    printf("QV-VM-RESULT: FAIL (cannot read the machine's shape '%s')\n", argv[3]);
    return 1;
  }

  // The ruled program, one of another name that has no rule (till the
  // sets), and one for the rule beyond processor 31.
  const std::string other = "/tmp/qv-other", wide = "/tmp/qv-wide";
  if (!qvtest::CopyExecutable(target, other) || !qvtest::CopyExecutable(target, wide) || mkdir(kDir, 0700) != 0) {
    printf("QV-VM-RESULT: FAIL (cannot copy %s to %s, or make %s)\n", target.c_str(), other.c_str(), kDir);
    return 1;
  }
  qvtest::Child ruled(target, {"6"});
  qvtest::Child unruled(other, {"6"});
  qvtest::Child wideRuled(wide, {"6"});
  if (ruled.pid() <= 0 || unruled.pid() <= 0 || wideRuled.pid() <= 0) {
    printf("QV-VM-RESULT: FAIL (the targets did not start)\n");
    return 1;
  }
  CheckLayer(target, online, ruled.pid(), unruled.pid());

  if (!shape.nodes.empty()) {
    CheckMap(shape, ruled.pid());
    CheckMapCommand(shape);
  }
  // Processors far above a mask's: 64-127 where the machine has them.
  const Processors far = count >= 128 ? Range(64, 127) : Range(32, count - 1);
  CheckNarrowRule(target, ruled.pid(), far);
  if (!shape.nodes.empty()) CheckWideRules(shape, wide, wideRuled.pid(), other, unruled.pid(), far);
  ExportRules();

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
    std::string online, uptime;
    std::ifstream("/sys/devices/system/cpu/online") >> online;
    std::ifstream("/proc/uptime") >> uptime;
    printf("QV-VM-INIT: up after %s s, processors online %s\n", uptime.c_str(), online.c_str());
    fflush(stdout);
    const int status = RunChecks(argc, argv);
    printf("QV-VM-INIT: checks ended with status %d\n", status);
  }
  fflush(stdout);
  sync();
  reboot(RB_POWER_OFF);
  return 1;  // init's end would panic the kernel, which also stops the machine
}
