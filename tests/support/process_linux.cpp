#include "tests/support/process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace qvtest {

const char* SleeperPath() { return QV_SLEEPER; }

std::string FolderOfLength(std::string base, size_t length) {
  while (length - base.size() > 201) base += "/" + std::string(100, 'd');
  return base + "/" + std::string(length - base.size() - 1, 'e');
}

bool CopyExecutable(const std::string& from, const std::string& to) {
  for (size_t slash = to.find('/', 1); slash != std::string::npos; slash = to.find('/', slash + 1))
    mkdir(to.substr(0, slash).c_str(), 0755);
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!in || !out) return false;
  out << in.rdbuf();
  out.close();
  return out.good() && chmod(to.c_str(), 0755) == 0;
}

pid_t StartReady(const std::string& exe, const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  std::string withParent = "--with-parent";  // gone with the test, should it die
  argv.push_back(const_cast<char*>(withParent.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.find("ready\n") == std::string::npos) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char buf[64];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (got.find("ready\n") == std::string::npos) {
    EndChild(pid);
    return -1;
  }
  return pid;
}

void EndChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::vector<pid_t> ThreadIds(pid_t pid) {
  std::vector<pid_t> tids;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!dir) return tids;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') tids.push_back(atoi(e->d_name));
  closedir(dir);
  return tids;
}

namespace {

// "0-3,5" -> bits 0 to 3 and 5, up to bit width - 1.
uint64_t ParseList(const std::string& list, int width = 32) {
  uint64_t mask = 0;
  std::stringstream in(list);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (part.empty()) continue;
    size_t dash = part.find('-');
    int first = atoi(part.c_str());
    int last = dash == std::string::npos ? first : atoi(part.c_str() + dash + 1);
    for (int cpu = first; cpu <= last && cpu < width; ++cpu) mask |= uint64_t{1} << cpu;
  }
  return mask;
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  if (pclose(p) != 0) return std::string();
  return out;
}

}  // namespace

bool WaitMainThreadEnded(pid_t pid) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  return PollUntil([&] {
    char buf[16];
    return readlink(link.c_str(), buf, sizeof buf) < 0;
  });
}

uint32_t ThreadMask(pid_t pid, pid_t tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Cpus_allowed_list:", 0) == 0)
      return static_cast<uint32_t>(ParseList(line.substr(line.find(':') + 1)));
  return 0;
}

std::vector<std::string> ThreadLists(pid_t pid) {
  std::vector<std::string> lists;
  for (pid_t tid : ThreadIds(pid)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Cpus_allowed_list:", 0) == 0) {
        size_t at = line.find_first_not_of(" \t", line.find(':') + 1);
        lists.push_back(at == std::string::npos ? std::string() : line.substr(at));
      }
  }
  return lists;
}

std::vector<uint32_t> ThreadMasks(pid_t pid) {
  std::vector<uint32_t> masks;
  for (pid_t tid : ThreadIds(pid)) {
    uint32_t m = ThreadMask(pid, tid);
    if (m) masks.push_back(m);  // 0: the thread ended while being read
  }
  return masks;
}

uint32_t TasksetMask(pid_t pid) {
  // "pid 123's current affinity mask: 7fff"
  std::string out = Run("taskset -p " + std::to_string(pid) + " 2>/dev/null");
  size_t colon = out.rfind(':');
  if (colon == std::string::npos) return 0;
  unsigned long long mask = strtoull(out.c_str() + colon + 1, nullptr, 16);
  return static_cast<uint32_t>(mask & 0xFFFFFFFFu);
}

bool TasksetAll(pid_t pid, uint32_t mask) {
  char hex[16];
  snprintf(hex, sizeof hex, "%x", mask);
  return !Run("taskset -a -p " + std::string(hex) + " " + std::to_string(pid) + " 2>&1").empty();
}

std::string OnlineList() {
  std::ifstream in("/sys/devices/system/cpu/online");
  std::string list;
  std::getline(in, list);
  return list;
}

uint32_t OnlineMask() { return static_cast<uint32_t>(ParseList(OnlineList())); }

uint64_t OnlineMask64() { return ParseList(OnlineList(), 64); }

int OnlineCount() { return __builtin_popcount(OnlineMask()); }

AllocatorHold::AllocatorHold(bool movesIt) {
  // A fixed name, so that every run on the machine meets every other.
  fd_ = open("/tmp/qv-tests-id-allocator", O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  // Bounded: a test that hangs while it holds it fails by its own timeout,
  // and the others go on without it rather than wait for that.
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (flock(fd_, (movesIt ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= end) {
      close(fd_);
      fd_ = -1;
      return;
    }
    usleep(2000);
  }
}

AllocatorHold::~AllocatorHold() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace qvtest
