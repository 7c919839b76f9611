// The Linux layer's process, system, thread and event operations and its
// "PSAPI.DLL" and "Kernel32.dll", checked against the kernel's own view.
#include <gtest/gtest.h>
#include <linux/cn_proc.h>
#include <sched.h>
#include <signal.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/proc_text.h"
#include "platform/linux_kernel/processors.h"
#include "platform/linux_kernel/start.h"
#include "platform/linux_kernel/thread_cache.h"
#include "platform/win.h"
#include "tests/support/linux/open_files.h"
#include "tests/support/process.h"
#include "tests/support/tempdir.h"

namespace {

using qvtest::Child;

typedef BOOL (*EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL (*EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD (*ModuleTextFn)(HANDLE, HMODULE, LPSTR, DWORD);
typedef BOOL (*SetMaskFn)(HANDLE, DWORD_PTR);

template <class F>
F Proc(HMODULE lib, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(lib, name)));
}

class Layer : public ::testing::Test {
 protected:
  void SetUp() override {
    psapi = LoadLibraryA("PSAPI.DLL");
    kernel = LoadLibraryA("Kernel32.dll");
    ASSERT_NE(psapi, nullptr);
    ASSERT_NE(kernel, nullptr);
    enumProcesses = Proc<EnumProcessesFn>(psapi, "EnumProcesses");
    enumModules = Proc<EnumProcessModulesFn>(psapi, "EnumProcessModules");
    fileName = Proc<ModuleTextFn>(psapi, "GetModuleFileNameExA");
    baseName = Proc<ModuleTextFn>(psapi, "GetModuleBaseNameA");
    setMask = Proc<SetMaskFn>(kernel, "SetProcessAffinityMask");
    ASSERT_TRUE(enumProcesses && enumModules && fileName && baseName && setMask);
  }
  void TearDown() override {
    if (psapi) FreeLibrary(psapi);
    if (kernel) FreeLibrary(kernel);
  }

  std::vector<DWORD> AllIds() {
    std::vector<DWORD> ids(1 << 16);
    DWORD returned = 0;
    EXPECT_TRUE(enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * 4), &returned));
    ids.resize(returned / 4);
    return ids;
  }
  std::string MainPath(DWORD pid, DWORD access = 0x410) {
    HANDLE h = OpenProcess(access, FALSE, pid);
    if (!h) return "<not opened>";
    HMODULE main = nullptr;
    DWORD needed = 0;
    char path[260] = "?";
    if (!enumModules(h, &main, sizeof main, &needed) || fileName(h, main, path, sizeof path) == 0) path[0] = '\0';
    CloseHandle(h);
    return path;
  }

  HMODULE psapi = nullptr, kernel = nullptr;
  EnumProcessesFn enumProcesses = nullptr;
  EnumProcessModulesFn enumModules = nullptr;
  ModuleTextFn fileName = nullptr, baseName = nullptr;
  SetMaskFn setMask = nullptr;
};

std::string ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool Contains(const std::vector<DWORD>& ids, DWORD id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// A thread that tells its id and waits until asked to end.
struct Waiter {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> stop{false};
  std::thread thread;
  void Start() {
    thread = std::thread([this] {
      tid = static_cast<pid_t>(syscall(SYS_gettid));
      while (!stop) usleep(1000);
    });
    while (!tid) usleep(100);
  }
  void End() {
    stop = true;
    thread.join();
  }
};

bool PinTo(pid_t tid, uint32_t mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 32; ++cpu)
    if (mask & (1u << cpu)) CPU_SET(cpu, &set);
  return sched_setaffinity(tid, sizeof set, &set) == 0;
}

// Every thread of this process on mask.
void PinAll(uint32_t mask) {
  for (pid_t tid : qvtest::ThreadIds(getpid())) PinTo(tid, mask);
}

// A child of this process with the process id `id`: the kernel is told that
// id - 1 was the last one given out, up to 20 times. It runs inChild, if
// given, then pauses until ended. 0 when other processes took the id first
// (each child that missed it is ended here), -1 when no child could be made.
pid_t ForkWithId(pid_t id, const std::function<void()>& inChild = nullptr) {
  qvtest::AllocatorHold moving(true);  // moves it back, under the tests of the look
  for (int tries = 0; tries < 20; ++tries) {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << id - 1;
    last.close();
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (inChild) inChild();
      for (;;) pause();
    }
    if (child == id) return child;
    qvtest::EndChild(child);
  }
  return 0;
}

// Run once, when a listing of this process's task folder through the
// wrapped getdents64 below has come to its end.
std::atomic<void (*)()> listingEnded{nullptr};
Waiter* startedLate;

}  // namespace

extern "C" ssize_t __real_getdents64(int fd, void* buf, size_t size);
extern "C" ssize_t __wrap_getdents64(int fd, void* buf, size_t size) {
  ssize_t got = __real_getdents64(fd, buf, size);
  if (got == 0 && listingEnded.load()) {
    if ("/proc/" + std::to_string(getpid()) + "/task" == qvtest::OpenFilePath(fd))
      if (void (*run)() = listingEnded.exchange(nullptr)) run();
  }
  return got;
}

// Counts the reads of one process's exe link, asked through the layer's
// /proc folder ("<pid>/exe") or by full path.
std::atomic<int> linkReads{0};
std::atomic<int> linkReadPid{0};

extern "C" ssize_t __real_readlinkat(int dir, const char* path, char* buf, size_t size);
extern "C" ssize_t __wrap_readlinkat(int dir, const char* path, char* buf, size_t size) {
  if (int pid = linkReadPid.load()) {
    const std::string own = std::to_string(pid) + "/exe";
    if (own == path || "/proc/" + own == path) ++linkReads;
  }
  return __real_readlinkat(dir, path, buf, size);
}

namespace {

DWORD NeverAPid() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  DWORD max = 4194304;
  in >> max;
  return max + 1;
}

TEST_F(Layer, EnumProcessesListsEveryProcessUnderTheBufferContract) {
  Child sleeper(qvtest::SleeperPath(), {"1"});
  ASSERT_GT(sleeper.pid(), 0);
  std::vector<DWORD> ids = AllIds();
  EXPECT_TRUE(Contains(ids, getpid()));
  EXPECT_TRUE(Contains(ids, static_cast<DWORD>(sleeper.pid())));
  EXPECT_TRUE(Contains(ids, 1));
  if (ReadLink("/proc/2/exe").empty() && access("/proc/2", F_OK) == 0) {
    EXPECT_TRUE(Contains(ids, 2)) << "kernel thread";
  }
  ASSERT_GE(ids.size(), 4u);

  // A block too small comes back full: the caller must ask again.
  DWORD half[2];
  DWORD returned = 0;
  ASSERT_TRUE(enumProcesses(half, sizeof half, &returned));
  EXPECT_EQ(returned, sizeof half);
  std::vector<DWORD> room(ids.size() + 64);
  ASSERT_TRUE(enumProcesses(room.data(), static_cast<DWORD>(room.size() * 4), &returned));
  EXPECT_LT(returned, room.size() * 4);
}

// A kernel thread found once is told again, within a listing of the last
// second, with no read of its exe link: there are a hundred or more of them.
// Every other process's link is read at every open.
TEST_F(Layer, AKnownKernelThreadIsToldWithNoReadOfItsLink) {
  if (access("/proc/2", F_OK) != 0 || !ReadLink("/proc/2/exe").empty() || getpgid(2) != 0)
    GTEST_SKIP() << "pid 2 is no kernel thread here";
  AllIds();
  EXPECT_EQ(MainPath(2), "");  // found: read, and of no group
  linkReadPid = 2;
  linkReads = 0;
  for (int pass = 0; pass < 3; ++pass) {
    AllIds();
    EXPECT_EQ(MainPath(2), "");
  }
  EXPECT_EQ(linkReads.load(), 0);

  linkReadPid = getpid();
  linkReads = 0;
  AllIds();
  EXPECT_EQ(MainPath(getpid()), ReadLink("/proc/self/exe"));
  EXPECT_EQ(MainPath(getpid()), ReadLink("/proc/self/exe"));
  EXPECT_EQ(linkReads.load(), 2);
  linkReadPid = 0;
}

// The processes of no group (kernel threads) there are now.
std::vector<pid_t> KernelThreadIds() {
  std::vector<pid_t> ids;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
    if (pid > 0 && getpgid(pid) == 0) ids.push_back(pid);
  }
  if (proc) closedir(proc);
  return ids;
}

// Runs a program to its end; its exit status, or -1.
int RunToEnd(const std::vector<std::string>& argv) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1), dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A kernel thread that ends leaves its id to whoever comes next. A process
// that takes it must be read as itself, not told as the kernel thread known
// from before: its folder's inode is not the one kept. A journalled file
// system mounted (in a mount namespace of its own) starts a kernel thread
// for its journal, which ends with the unmount.
TEST_F(Layer, AProcessThatTakesAKernelThreadsIdIsReadAsItself) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount and to choose the next process id";
  std::ofstream probe("/proc/sys/kernel/ns_last_pid");
  if (!probe) GTEST_SKIP() << "cannot choose the next process id";
  probe.close();
  const std::string dir = qvtest::MakeTempDir("qvKernelThread");
  const std::string image = dir + "/image", mountPoint = dir + "/mnt";
  struct Cleanup {
    std::string dir;
    ~Cleanup() { qvtest::RemoveTree(dir); }
  } cleanup{dir};
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  const int file = open(image.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(ftruncate(file, 8 << 20), 0);
  close(file);
  if (RunToEnd({"mkfs.ext4", "-q", "-F", image}) != 0) GTEST_SKIP() << "no mkfs.ext4 here";

  const std::vector<pid_t> before = KernelThreadIds();
  int toMounter[2], fromMounter[2];
  ASSERT_EQ(pipe(toMounter), 0);
  ASSERT_EQ(pipe(fromMounter), 0);
  pid_t mounter = fork();
  ASSERT_GE(mounter, 0);
  if (mounter == 0) {
    close(toMounter[1]);
    close(fromMounter[0]);
    char mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   RunToEnd({"mount", "-t", "ext4", "-o", "loop", image, mountPoint}) == 0;
    if (write(fromMounter[1], &mounted, 1) != 1) _exit(1);
    char go;
    if (read(toMounter[0], &go, 1) != 1) go = 0;
    _exit(mounted && umount2(mountPoint.c_str(), 0) == 0 ? 0 : 1);
  }
  close(toMounter[0]);
  close(fromMounter[1]);
  char mounted = 0;
  if (read(fromMounter[0], &mounted, 1) != 1) mounted = 0;
  close(fromMounter[0]);
  auto unmount = [&] {
    close(toMounter[1]);
    int status = 0;
    return waitpid(mounter, &status, 0) == mounter && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  if (!mounted) {
    unmount();
    GTEST_SKIP() << "cannot mount an ext4 image here";
  }
  pid_t journal = 0;
  for (pid_t pid : KernelThreadIds())
    if (std::find(before.begin(), before.end(), pid) == before.end()) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name.rfind("jbd2/", 0) == 0) journal = pid;
    }
  if (!journal) {
    unmount();
    GTEST_SKIP() << "no journal thread started with the mount";
  }
  AllIds();
  EXPECT_EQ(MainPath(journal), "");  // found, and kept as a kernel thread
  ASSERT_TRUE(unmount()) << "the image did not unmount";
  ASSERT_TRUE(qvtest::PollUntil([&] { return access(("/proc/" + std::to_string(journal)).c_str(), F_OK) != 0; }))
      << "the journal thread did not end";

  const pid_t other = ForkWithId(journal);
  ASSERT_GE(other, 0) << "no child could be made";
  if (other == 0) GTEST_SKIP() << "another process took the id first";
  AllIds();
  EXPECT_EQ(MainPath(other), ReadLink("/proc/self/exe"));
  qvtest::EndChild(other);
}

// A retry with a larger block right after a cut one goes on from the listing
// that was cut; a call with a block no larger reads /proc afresh.
TEST_F(Layer, RetryAfterACutListsOnAndAFreshCallSeesNewProcesses) {
  DWORD first[3];
  DWORD returned = 0;
  ASSERT_TRUE(enumProcesses(first, sizeof first, &returned));
  ASSERT_EQ(returned, sizeof first);
  std::vector<DWORD> rest(1 << 16);
  ASSERT_TRUE(enumProcesses(rest.data(), static_cast<DWORD>(rest.size() * 4), &returned));
  ASSERT_GE(returned / 4, 3u);
  EXPECT_TRUE(std::equal(first, first + 3, rest.begin()));

  ASSERT_TRUE(enumProcesses(first, sizeof first, &returned));
  Child sleeper(qvtest::SleeperPath(), {"1"});
  ASSERT_GT(sleeper.pid(), 0);
  ASSERT_TRUE(enumProcesses(first, sizeof first, &returned));  // not larger: fresh, and cut again
  ASSERT_TRUE(enumProcesses(rest.data(), static_cast<DWORD>(rest.size() * 4), &returned));
  rest.resize(returned / 4);
  EXPECT_TRUE(Contains(rest, static_cast<DWORD>(sleeper.pid())));
}

TEST_F(Layer, OpenProcessForReadingNeedsOnlyAProcess) {
  EXPECT_EQ(OpenProcess(0x410, FALSE, 0), nullptr);
  EXPECT_EQ(OpenProcess(0x410, FALSE, NeverAPid()), nullptr);
  EXPECT_EQ(OpenProcess(0x1F0FFF, FALSE, NeverAPid()), nullptr);
  HANDLE h = OpenProcess(0x410, FALSE, getpid());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 4, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  // A kernel thread opens, with no path.
  if (access("/proc/2", F_OK) == 0 && ReadLink("/proc/2/exe").empty()) {
    HANDLE k = OpenProcess(0x410, FALSE, 2);
    EXPECT_NE(k, nullptr);
    if (k) CloseHandle(k);
    EXPECT_EQ(MainPath(2), "");
  }
  // A process that has just ended does not.
  pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  EXPECT_EQ(OpenProcess(0x410, FALSE, static_cast<DWORD>(ended)), nullptr);
}

TEST_F(Layer, MainModulePathIsTheExecutableCutAndTerminated) {
  std::string self = ReadLink("/proc/self/exe");
  EXPECT_EQ(MainPath(getpid()), self);

  HANDLE h = OpenProcess(0x410, FALSE, getpid());
  ASSERT_NE(h, nullptr);
  HMODULE main = nullptr;
  DWORD needed = 0;
  ASSERT_TRUE(enumModules(h, &main, sizeof main, &needed));
  char small[5];
  memset(small, 'x', sizeof small);
  EXPECT_EQ(fileName(h, main, small, sizeof small), 4u);
  EXPECT_EQ(std::string(small), self.substr(0, 4));
  char name[260];
  ASSERT_GT(baseName(h, main, name, sizeof name), 0u);
  EXPECT_EQ(std::string(name), self.substr(self.rfind('/') + 1));
  CloseHandle(h);
}

TEST_F(Layer, ReplacedExecutableIsNamedWithoutTheDeletedMark) {
  std::string dir = qvtest::MakeTempDir("qvDeleted");
  std::string exe = dir + "/Gone Away";  // a space, as " (deleted)" also has one
  ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), exe));
  Child sleeper(exe, {"1"});
  ASSERT_GT(sleeper.pid(), 0);
  ASSERT_EQ(unlink(exe.c_str()), 0);
  EXPECT_EQ(ReadLink("/proc/" + std::to_string(sleeper.pid()) + "/exe"), exe + " (deleted)");
  EXPECT_EQ(MainPath(sleeper.pid()), exe);
  sleeper.End();
  qvtest::RemoveTree(dir);
}

// The kernel marks a removed file's link with " (deleted)"; a file may carry
// that text in its own name, removed or not.
TEST_F(Layer, DeletedMarkDroppedOnlyForARemovedFile) {
  std::string dir = qvtest::MakeTempDir("qvMark");
  struct Case {
    const char* what;
    std::string exe;
    bool remove;
    std::string decoy;  // a file of the marked name put in its place
  } cases[] = {
      {"named with the mark", dir + "/Real (deleted)", false, ""},
      {"named with the mark, removed", dir + "/Gone (deleted)", true, ""},
      {"removed, another file of the marked name", dir + "/Moved", true, dir + "/Moved (deleted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), c.exe));
    Child sleeper(c.exe, {"1"});
    ASSERT_GT(sleeper.pid(), 0);
    if (c.remove) {
      ASSERT_EQ(unlink(c.exe.c_str()), 0);
    }
    if (!c.decoy.empty()) {
      ASSERT_TRUE(qvtest::CopyExecutable(qvtest::SleeperPath(), c.decoy));
    }
    EXPECT_EQ(MainPath(sleeper.pid()), c.exe);
  }
  qvtest::RemoveTree(dir);
}

// Once main has called pthread_exit, /proc/PID/exe reads as nothing, but the
// process runs on in its other threads.
TEST_F(Layer, ProcessWhoseMainThreadEndedIsNamedFromItsThreads) {
  Child sleeper(qvtest::SleeperPath(), {"3", "--main-exits"});
  ASSERT_GT(sleeper.pid(), 0);
  ASSERT_TRUE(qvtest::WaitMainThreadEnded(sleeper.pid()));
  char real[PATH_MAX];
  ASSERT_NE(realpath(qvtest::SleeperPath(), real), nullptr);
  EXPECT_EQ(MainPath(sleeper.pid()), real);
  HANDLE h = OpenProcess(0x410, FALSE, sleeper.pid());
  ASSERT_NE(h, nullptr);
  char name[260] = "";
  EXPECT_GT(baseName(h, nullptr, name, sizeof name), 0u);
  EXPECT_STREQ(name, "qv_sleeper");
  CloseHandle(h);
}

// A program run from an anonymous memory file has no file for a rule to name.
TEST_F(Layer, ImageInAMemoryFileHasNoPath) {
  Child sleeper(qvtest::SleeperPath(), {"--from-memfd", "2"});
  ASSERT_GT(sleeper.pid(), 0);
  ASSERT_EQ(ReadLink("/proc/" + std::to_string(sleeper.pid()) + "/exe"), "/memfd:qv-sleeper (deleted)");
  EXPECT_EQ(MainPath(sleeper.pid()), "");
}

TEST_F(Layer, ModuleListStartsWithTheMainModule) {
  HANDLE h = OpenProcess(0x410, FALSE, getpid());
  ASSERT_NE(h, nullptr);
  HMODULE one = nullptr;
  DWORD needed = 0;
  ASSERT_TRUE(enumModules(h, &one, sizeof one, &needed));
  HMODULE all[1024];
  ASSERT_TRUE(enumModules(h, all, sizeof all, &needed));
  size_t count = needed / sizeof(HMODULE);
  ASSERT_GE(count, 2u);
  EXPECT_EQ(all[0], one);
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i) {
    char path[260];
    ASSERT_GT(fileName(h, all[i], path, sizeof path), 0u) << i;
    paths.push_back(path);
  }
  EXPECT_EQ(paths[0], ReadLink("/proc/self/exe"));
  EXPECT_EQ(std::count(paths.begin(), paths.end(), paths[0]), 1);
  EXPECT_TRUE(std::any_of(paths.begin() + 1, paths.end(), [](const std::string& p) {
    return p.find("/libc.so") != std::string::npos || p.find("/libc-") != std::string::npos;
  }));
  // Named again through a fresh handle, without the list being asked for.
  HANDLE h2 = OpenProcess(0x410, FALSE, getpid());
  char path[260];
  ASSERT_GT(fileName(h2, all[1], path, sizeof path), 0u);
  EXPECT_EQ(paths[1], path);
  CloseHandle(h2);

  // A handle without read rights names nothing.
  HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, getpid());
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(enumModules(query, &one, sizeof one, &needed));
  CloseHandle(query);
  CloseHandle(h);
}

// Run as another user, the caller still opens every process for reading, but
// names and changes only its own.
// The mark on a mapped file goes as on the exe link: only when the named file
// is not the one mapped.
TEST_F(Layer, ModuleNamesKeepADeletedMarkOfTheirOwn) {
  std::string dir = qvtest::MakeTempDir("qvModules");
  const std::string marked = dir + "/libmarked.so (deleted)", gone = dir + "/libgone.so";
  ASSERT_TRUE(qvtest::CopyExecutable(QV_TEST_MODULE, marked));
  ASSERT_TRUE(qvtest::CopyExecutable(QV_TEST_MODULE, gone));
  void* a = dlopen(marked.c_str(), RTLD_NOW);
  void* b = dlopen(gone.c_str(), RTLD_NOW);
  ASSERT_TRUE(a && b) << dlerror();
  ASSERT_EQ(unlink(gone.c_str()), 0);
  HANDLE h = OpenProcess(0x410, FALSE, getpid());
  ASSERT_NE(h, nullptr);
  HMODULE all[1024];
  DWORD needed = 0;
  ASSERT_TRUE(enumModules(h, all, sizeof all, &needed));
  std::vector<std::string> paths;
  for (size_t i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
    char path[260];
    if (fileName(h, all[i], path, sizeof path)) paths.push_back(path);
  }
  CloseHandle(h);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), marked), 1);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), gone), 1);
  dlclose(a);
  dlclose(b);
  qvtest::RemoveTree(dir);
}

TEST_F(Layer, AnotherUsersProcessOpensWithoutPathAndRefusesFullAccess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  pid_t parent = getpid();
  // Root's rights, just used here, are not the child's once it has become
  // someone else.
  HANDLE warm = OpenProcess(0x1F0FFF, FALSE, parent);
  ASSERT_NE(warm, nullptr);
  CloseHandle(warm);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int failed = 0;
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    prctl(PR_SET_DUMPABLE, 1);
    HANDLE h = OpenProcess(0x410, FALSE, parent);
    if (!h) failed |= 1;
    char path[260] = "x";
    HMODULE main = nullptr;
    DWORD needed = 0;
    if (h && enumModules(h, &main, sizeof main, &needed) && fileName(h, main, path, sizeof path) != 0) failed |= 2;
    if (h) CloseHandle(h);
    if (OpenProcess(0x1F0FFF, FALSE, parent) != nullptr) failed |= 4;
    HANDLE own = OpenProcess(0x1F0FFF, FALSE, getpid());
    if (!own) failed |= 8;
    DWORD_PTR pm = 0, sm = 0;
    if (own && !GetProcessAffinityMask(own, &pm, &sm)) failed |= 16;
    if (own) CloseHandle(own);
    // Not dumpable, its /proc entries are root's; it is still this user's.
    prctl(PR_SET_DUMPABLE, 0);
    own = OpenProcess(0x1F0FFF, FALSE, getpid());
    if (!own || !GetProcessAffinityMask(own, &pm, &sm)) failed |= 32;
    if (own) CloseHandle(own);
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: not opened, 2: named, 4: full access, 8/16: own process, 32: own, not dumpable";
}

// The kernel also lets a caller change a process whose real user is the
// caller's effective one, though the process runs as someone else.
TEST_F(Layer, ProcessWhoseRealUserIsOursOpensWithFullAccess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t target = fork();
  ASSERT_GE(target, 0);
  if (target == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65533, 65533) != 0) _exit(100);
    if (write(ready[1], "r", 1) != 1) _exit(101);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  pid_t opener = fork();
  ASSERT_GE(opener, 0);
  if (opener == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    HANDLE h = OpenProcess(0x1F0FFF, FALSE, target);
    DWORD_PTR pm = 0, sm = 0;
    _exit(h && GetProcessAffinityMask(h, &pm, &sm) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(opener, &status, 0), opener);
  kill(target, SIGKILL);
  waitpid(target, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Layer, ProcessMaskIsTheUnionOfItsThreads) {
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  Child sleeper(qvtest::SleeperPath(), {"4"});
  ASSERT_GT(sleeper.pid(), 0);
  std::vector<pid_t> tids = qvtest::ThreadIds(sleeper.pid());
  ASSERT_GE(tids.size(), 4u);  // a sanitizer build may add a thread of its own
  uint32_t online = qvtest::OnlineMask();
  int first = __builtin_ctz(online), second = __builtin_ctz(online & ~(1u << first));
  for (size_t i = 0; i < tids.size(); ++i) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(i == 0 ? first : second, &set);
    ASSERT_EQ(sched_setaffinity(tids[i], sizeof set, &set), 0);
  }
  HANDLE h = OpenProcess(0x1F0FFF, FALSE, sleeper.pid());
  ASSERT_NE(h, nullptr);
  DWORD_PTR pm = 0, sm = 0;
  ASSERT_TRUE(GetProcessAffinityMask(h, &pm, &sm));
  EXPECT_EQ(pm, (1u << first) | (1u << second));
  EXPECT_EQ(sm, static_cast<DWORD_PTR>(qvtest::OnlineMask64()));
  CloseHandle(h);
}

// A thread id kept from an earlier read can by now name a thread of another
// process: the read must still see this process's own threads.
TEST_F(Layer, MaskReadSeesThroughAThreadIdTakenByAnotherProcess) {
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  std::ofstream probe("/proc/sys/kernel/ns_last_pid");
  if (!probe) GTEST_SKIP() << "cannot choose the next process id";
  probe.close();
  uint32_t online = qvtest::OnlineMask();
  int first = __builtin_ctz(online), second = __builtin_ctz(online & ~(1u << first));
  auto pin = [](pid_t tid, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(tid, sizeof set, &set) == 0;
  };
  Waiter kept, ending, later;
  kept.Start();
  ending.Start();
  for (pid_t tid : qvtest::ThreadIds(getpid())) ASSERT_TRUE(pin(tid, first));

  auto read = [&] {
    HANDLE h = OpenProcess(0x1F0FFF, FALSE, GetCurrentProcessId());
    EXPECT_NE(h, nullptr);
    DWORD_PTR pm = 0, sm = 0;
    EXPECT_TRUE(GetProcessAffinityMask(h, &pm, &sm));
    CloseHandle(h);
    return pm;
  };
  ASSERT_EQ(read(), DWORD_PTR{1} << first);

  // The ended thread's id goes to another process, pinned as it was; a new
  // thread keeps the count of threads as it was.
  pid_t taken = ending.tid;
  ending.End();
  const pid_t other = ForkWithId(taken);
  ASSERT_GE(other, 0) << "no child could be made";
  if (other == 0) {
    kept.End();
    GTEST_SKIP() << "another process took the id first";
  }
  later.Start();
  ASSERT_TRUE(pin(later.tid, second));

  EXPECT_EQ(read(), (DWORD_PTR{1} << first) | (DWORD_PTR{1} << second));

  qvtest::EndChild(other);
  later.End();
  kept.End();
}

// A read keeps the process's task folder open. Once the process has ended,
// that folder must not speak for another process that takes its id: not for
// its threads, nor for whose it is. The reader is one user; the process that
// ends is the reader's, the one that takes the id is another user's.
TEST_F(Layer, AnIdTakenOverIsReadAsTheNewProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become other users";
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  std::ofstream probe("/proc/sys/kernel/ns_last_pid");
  if (!probe) GTEST_SKIP() << "cannot choose the next process id";
  probe.close();
  uint32_t online = qvtest::OnlineMask();
  uint32_t first = 1u << __builtin_ctz(online), second = 1u << __builtin_ctz(online & ~first);
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(100);
    int failed = 0;
    // Forked, not started from a file: the build folder may be closed to this
    // user. Pinned by itself, with any thread a sanitizer starts in it.
    int pinned[2];
    if (pipe(pinned) != 0) _exit(104);
    pid_t id = fork();
    if (id == 0) {
      PinAll(first);
      if (write(pinned[1], "p", 1) != 1) _exit(1);
      for (;;) pause();
    }
    char byte;
    if (id < 0 || read(pinned[0], &byte, 1) != 1) _exit(103);
    HANDLE h = OpenProcess(0x1F0FFF, FALSE, static_cast<DWORD>(id));
    DWORD_PTR pm = 0, sm = 0;
    if (!h || !GetProcessAffinityMask(h, &pm, &sm) || pm != first) failed |= 1;
    if (h) CloseHandle(h);
    qvtest::EndChild(id);
    if (write(up[1], &id, sizeof id) != sizeof id) _exit(101);
    char go = 0;
    if (read(down[0], &go, 1) != 1) _exit(102);
    if (go != 'y') _exit(99);
    if (HANDLE full = OpenProcess(0x1F0FFF, FALSE, static_cast<DWORD>(id))) {
      failed |= 2;
      CloseHandle(full);
    }
    h = OpenProcess(0x410, FALSE, static_cast<DWORD>(id));
    if (!h || !GetProcessAffinityMask(h, &pm, &sm) || pm != second) failed |= 4;
    if (h) CloseHandle(h);
    _exit(failed);
  }
  pid_t id = 0;
  const bool told = read(up[0], &id, sizeof id) == static_cast<ssize_t>(sizeof id) && id > 0;
  pid_t other = 0;
  if (told)
    other = ForkWithId(id, [&] {
      PinAll(second);
      if (setresgid(65533, 65533, 65533) != 0 || setresuid(65533, 65533, 65533) != 0) _exit(100);
    });
  const bool taken = other > 0;
  // The new process has pinned itself and become its user once its folder is
  // no longer root's.
  const bool became = taken && qvtest::PollUntil([&] {
                        struct stat st;
                        return stat(("/proc/" + std::to_string(id)).c_str(), &st) == 0 && st.st_uid == 65533;
                      });
  char go = became ? 'y' : 'n';
  EXPECT_EQ(write(down[1], &go, 1), 1);
  int status = 0;
  EXPECT_EQ(waitpid(reader, &status, 0), reader);
  qvtest::EndChild(other);
  for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
  ASSERT_TRUE(told) << "the reader did not start its process; status " << status;
  ASSERT_GE(other, 0) << "no child could be made";
  if (!taken) GTEST_SKIP() << "another process took the id first";
  ASSERT_TRUE(became) << "the process that took the id did not become its user";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: first read, 2: full access to another user's process, 4: its mask";
}

// The folders kept open take numbers from 1024 up, which select() cannot
// take, so that the program's other files keep numbers below; at most half
// the room there; and they are closed once a listing no longer shows their
// processes. Run in a child, whose limits are lowered before the layer
// starts: a soft limit is raised toward the hard one; none is kept when that
// leaves no room above 1024.
TEST_F(Layer, OpenTaskFoldersStayAboveSelectsRangeWithinTheLimitAndGoWithTheirProcesses) {
  struct Case {
    rlim_t soft, hard;
    int most;
  } cases[] = {{1024 + 64, 1024 + 64, 32}, {1024, 1024 + 64, 32}, {1024, 1024, 0}, {64, 64, 0}};
  const int kProcesses = 50;
  // The numbers of the open files that are task folders, and the count of all.
  auto openFiles = [](std::vector<int>* folders) {
    const std::vector<int> open = qvtest::OpenFileNumbers();
    for (int fd : open)
      if (qvtest::OpenFilePath(fd).find("/task") != std::string::npos) folders->push_back(fd);
    return static_cast<int>(open.size());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.soft) + " of " + std::to_string(c.hard));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failed = 0;
      std::vector<DWORD> ids(1 << 16);
      DWORD returned = 0;
      struct rlimit limit = {c.soft, c.hard};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(100);
      qv::StartKernelSide();  // as the program does at its start, under these limits
      // The layer's own lasting files opened first, by one read of this process.
      HANDLE self = OpenProcess(0x1F0FFF, FALSE, GetCurrentProcessId());
      DWORD_PTR pm = 0, sm = 0;
      if (!self || !GetProcessAffinityMask(self, &pm, &sm)) _exit(101);
      CloseHandle(self);
      enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * 4), &returned);  // lets go of the ended
      std::vector<int> folders;
      const int before = openFiles(&folders);
      std::vector<Child> sleepers;
      for (int i = 0; i < kProcesses; ++i) sleepers.emplace_back(qvtest::SleeperPath(), std::vector<std::string>{"1"});
      for (const Child& s : sleepers) {
        HANDLE h = OpenProcess(0x1F0FFF, FALSE, static_cast<DWORD>(s.pid()));
        bool ok = h && GetProcessAffinityMask(h, &pm, &sm);
        if (!ok || static_cast<uint32_t>(pm) != qvtest::ThreadMask(s.pid(), s.pid())) failed |= 1;
        if (h) CloseHandle(h);
      }
      folders.clear();
      const int held = openFiles(&folders) - before;
      if (c.most && held < 1) failed |= 2;  // none kept: nothing here is checked
      if (held > c.most) failed |= 4;
      if (std::any_of(folders.begin(), folders.end(), [](int fd) { return fd < 1024; })) failed |= 8;
      int next = dup(0);
      if (next < 0 || next >= 1024) failed |= 16;
      if (next >= 0) close(next);
      sleepers.clear();
      enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * 4), &returned);
      folders.clear();
      const int after = openFiles(&folders);
      // A sleeper's id that another process took before the listing keeps
      // its folder until a read finds it ended (pid_max may be 32768, which
      // a busy machine goes round in seconds): that one is no leak.
      int reused = 0;
      for (int fd : folders) {
        int pid = 0;
        if (sscanf(qvtest::OpenFilePath(fd).c_str(), "/proc/%d/task", &pid) == 1 && pid != getpid() &&
            (kill(pid, 0) == 0 || errno == EPERM))
          ++reused;
      }
      if (after - reused != before) failed |= 32;
      _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a mask misread, 2: no folder kept, 4: too many kept, 8: a folder below "
                                         "1024, 16: no number below 1024 left, 32: kept after the processes ended";
  }
}

TEST_F(Layer, SetMaskReachesEveryThreadOrNone) {
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  Child sleeper(qvtest::SleeperPath(), {"5"});
  ASSERT_GT(sleeper.pid(), 0);
  uint32_t online = qvtest::OnlineMask();
  uint32_t one = 1u << __builtin_ctz(online);
  HANDLE h = OpenProcess(0x1F0FFF, FALSE, sleeper.pid());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(setMask(h, one));
  const size_t threads = qvtest::ThreadIds(sleeper.pid()).size();
  ASSERT_GE(threads, 5u);
  EXPECT_EQ(qvtest::ThreadMasks(sleeper.pid()), std::vector<uint32_t>(threads, one));
  EXPECT_EQ(qvtest::TasksetMask(sleeper.pid()), one);

  // Refused with nothing changed: 0, an absent processor, a handle without the right.
  EXPECT_FALSE(setMask(h, 0));
  if (online != 0xFFFFFFFFu) {
    uint32_t absent = 1u << __builtin_ctz(~online);
    EXPECT_FALSE(setMask(h, online | absent));
  }
  HANDLE reader = OpenProcess(0x410, FALSE, sleeper.pid());
  EXPECT_FALSE(setMask(reader, online));
  CloseHandle(reader);
  EXPECT_EQ(qvtest::ThreadMasks(sleeper.pid()), std::vector<uint32_t>(threads, one));
  CloseHandle(h);
}

// A thread that starts after the set has listed the threads, from a thread
// not yet set, has the old mask: the list is read again until it shows no
// thread not yet set. The thread starts exactly there, when the first
// listing of this process's task folder has come to its end (this program is
// linked with getdents64 wrapped).
TEST_F(Layer, SetMaskCatchesThreadsStartedDuringTheCall) {
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  uint32_t online = qvtest::OnlineMask();
  uint32_t a = 1u << __builtin_ctz(online), b = 1u << __builtin_ctz(online & ~a);
  for (pid_t tid : qvtest::ThreadIds(getpid())) ASSERT_TRUE(PinTo(tid, a));
  HANDLE h = OpenProcess(0x1F0FFF, FALSE, GetCurrentProcessId());
  ASSERT_NE(h, nullptr);
  Waiter late;
  startedLate = &late;
  listingEnded = [] { startedLate->Start(); };
  BOOL set = setMask(h, b);
  listingEnded = nullptr;
  CloseHandle(h);
  const uint32_t lateMask = late.tid ? qvtest::ThreadMask(getpid(), late.tid) : 0;
  const std::vector<uint32_t> masks = qvtest::ThreadMasks(getpid());
  if (late.tid) late.End();
  for (pid_t tid : qvtest::ThreadIds(getpid())) PinTo(tid, online);

  EXPECT_TRUE(set);
  ASSERT_NE(late.tid, 0) << "the set never came to the end of a listing of this process's threads";
  EXPECT_EQ(lateMask, b) << "the thread started during the set kept the old mask";
  EXPECT_EQ(masks, std::vector<uint32_t>(masks.size(), b));
}

TEST_F(Layer, SystemInfoCountsTheOnlineProcessors) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // As wide as the build's DWORD_PTR, as on Windows.
  const DWORD_PTR online = static_cast<DWORD_PTR>(qvtest::OnlineMask64());
  EXPECT_EQ(info.dwActiveProcessorMask, online);
  EXPECT_EQ(static_cast<int>(info.dwNumberOfProcessors), __builtin_popcountll(online));
  EXPECT_GT(info.dwPageSize, 0u);
}

// The kernel's list of online processors, on machines of every width: the
// mask holds what a DWORD_PTR can name, the set every processor.
TEST(ProcessorList, ReadsEveryOnlineProcessor) {
  struct Case {
    const char* name;
    const char* text;
    int count;
    int highest;
    uint64_t mask64;  // cut to 32 bits on a 32-bit build
  };
  const Case cases[] = {
      {"fifteen", "0-14\n", 15, 14, 0x7FFF},
      {"forty", "0-39\n", 40, 39, 0xFFFFFFFFFFull},
      {"sixty-four", "0-63\n", 64, 63, ~0ull},
      {"more than a mask", "0-127\n", 128, 127, ~0ull},
      {"gaps past 31", "0,2,32-33,70\n", 5, 70, 0x300000005ull},
      {"none below 32", "40-41", 2, 41, 0x30000000000ull},
      {"junk ends the list", "0-3x5", 4, 3, 0xF},
      {"empty", "", 0, -1, 0},
      // Past the 1024 of a cpu_set_t, to the 8192 of Debian's kernels.
      {"across 1024", "1000-1100\n", 101, 1100, 0},
      {"every processor of a big kernel", "0-8191\n", 8192, 8191, ~0ull},
      {"the last alone", "8191\n", 1, 8191, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::Processors set;
    EXPECT_EQ(qv::ReadProcessorList(c.text, strlen(c.text), &set), c.count);
    EXPECT_EQ(set.Count(), c.count);
    EXPECT_EQ(set.Highest(), c.highest);
    EXPECT_EQ(qv::MaskOfSet(set), static_cast<DWORD_PTR>(c.mask64));
  }
}

// A set of the system mask frees on every online processor, also those it
// has no bit for; any other mask sets just its own.
TEST(ProcessorList, SystemMaskSetsEveryOnlineProcessor) {
  const char wide[] = "0-127,2000-2047";
  qv::Processors online;
  ASSERT_EQ(qv::ReadProcessorList(wide, strlen(wide), &online), 176);
  const DWORD_PTR system = qv::MaskOfSet(online);
  qv::Processors set;
  qv::ProcessorsToSet(system, system, online, &set);
  EXPECT_TRUE(set == online);
  qv::ProcessorsToSet(0x9, system, online, &set);
  EXPECT_EQ(set.Count(), 2);
  EXPECT_TRUE(set.Has(0) && set.Has(3));
  qv::ProcessorsToSet(system & ~DWORD_PTR{1}, system, online, &set);
  EXPECT_EQ(set.Count(), static_cast<int>(8 * sizeof(DWORD_PTR)) - 1);
  EXPECT_FALSE(set.Has(0));
}

// Freeing as the program does it: the system mask that the read gives, set
// back, gives every thread every online processor.
TEST_F(Layer, SystemMaskFreesEveryThreadOnEveryOnlineProcessor) {
  if (qvtest::OnlineCount() < 2) GTEST_SKIP() << "needs two processors";
  Child sleeper(qvtest::SleeperPath(), {"4"});
  ASSERT_GT(sleeper.pid(), 0);
  HANDLE h = OpenProcess(0x1F0FFF, FALSE, sleeper.pid());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(setMask(h, DWORD_PTR{1} << __builtin_ctz(qvtest::OnlineMask())));
  DWORD_PTR pm = 0, sm = 0;
  ASSERT_TRUE(GetProcessAffinityMask(h, &pm, &sm));
  EXPECT_EQ(sm, static_cast<DWORD_PTR>(qvtest::OnlineMask64()));
  ASSERT_TRUE(setMask(h, sm));
  const std::vector<std::string> lists = qvtest::ThreadLists(sleeper.pid());
  ASSERT_GE(lists.size(), 4u);
  for (const std::string& list : lists) EXPECT_EQ(list, qvtest::OnlineList());
  ASSERT_TRUE(GetProcessAffinityMask(h, &pm, &sm));
  EXPECT_EQ(pm, sm);
  CloseHandle(h);
}

std::atomic<int> ran{0};
HANDLE gate = nullptr;

DWORD WaitsForGate(LPVOID param) {
  ran = 1;
  DWORD r = WaitForSingleObject(gate, INFINITE);
  return r == WAIT_OBJECT_0 ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(param)) : 99;
}

TEST(Threads, ThreadRunsIsAKernelThreadAndSignalsWhenDone) {
  gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(gate, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, WaitsForGate, reinterpret_cast<LPVOID>(uintptr_t{7}), 0, &id);
  ASSERT_NE(t, nullptr);
  std::vector<pid_t> tids = qvtest::ThreadIds(getpid());
  EXPECT_NE(std::find(tids.begin(), tids.end(), static_cast<pid_t>(id)), tids.end());
  EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(gate));
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_EQ(ran.load(), 1);
  EXPECT_TRUE(qvtest::PollUntil([&] {
    std::vector<pid_t> now = qvtest::ThreadIds(getpid());
    return std::find(now.begin(), now.end(), static_cast<pid_t>(id)) == now.end();
  })) << "the thread was joined, its kernel thread gone";
  CloseHandle(t);
  CloseHandle(gate);
}

TEST(Threads, EventsResetByThemselvesOrByHand) {
  HANDLE autoReset = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(SetEvent(nullptr));
  CloseHandle(autoReset);
  CloseHandle(manual);

  auto start = std::chrono::steady_clock::now();
  Sleep(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// A wait for program starts ends with a start or with the stop, whichever
// comes; the stop is looked at, not taken, so every wait after it ends too.
TEST(ProgramStarts, AWaitEndsWithAStartOrWithTheStop) {
  if (geteuid() != 0) GTEST_SKIP() << "the kernel's process events need CAP_NET_ADMIN";
  HANDLE starts = OpenProgramStarts();
  ASSERT_NE(starts, nullptr) << GetLastError();
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD ids[64];
  const auto bound = std::chrono::seconds(30);  // against a hang only
  auto toldOfAStart = [&] {
    qvtest::Child child(qvtest::SleeperPath(), {"1"});
    if (child.pid() <= 0) return false;
    // Other programs may start meanwhile: the child's start is among them.
    for (auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < bound;) {
      int n = WaitProgramStarts(starts, stop, ids, 64, 1000);
      if (n < 0) return false;
      if (std::find(ids, ids + n, static_cast<DWORD>(child.pid())) != ids + n) return true;
    }
    return false;
  };
  EXPECT_TRUE(toldOfAStart());
  std::thread stopper([stop] { SetEvent(stop); });
  auto start = std::chrono::steady_clock::now();
  int n;
  while ((n = WaitProgramStarts(starts, stop, ids, 64, INFINITE)) > 0) {
  }
  stopper.join();
  EXPECT_EQ(n, 0);
  EXPECT_EQ(WaitProgramStarts(starts, stop, ids, 64, INFINITE), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
  EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
  ResetEvent(stop);
  EXPECT_TRUE(toldOfAStart()) << "reset, the stop still ended the waits";
  CloseHandle(stop);
  CloseHandle(starts);
}

// The kernel's filter lets the exec events through and nothing else (but
// the answers to listens, ours and others'): of a child's fork, exec and
// exit, all told before its parent may reap it, only the exec reaches the
// socket. Nor does any fork or exit come first in a source just opened while
// a thread keeps starting programs: the filter is there before the socket
// joins the events, so nothing is queued unfiltered between the two.
TEST(ProgramStarts, OnlyExecEventsPassTheKernelsFilter) {
  if (geteuid() != 0) GTEST_SKIP() << "the kernel's process events need CAP_NET_ADMIN";
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  auto start = [&] {
    pid_t child;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0) return pid_t{-1};
    return waitpid(child, nullptr, 0) == child ? child : pid_t{-1};
  };
  std::vector<unsigned> others;
  unsigned kinds[256];
  DWORD ids[256];
  pid_t child = -1;
  bool execSeen = false;
  auto take = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (kinds[i] == proc_event::PROC_EVENT_EXEC && ids[i] == static_cast<DWORD>(child)) execSeen = true;
      if (kinds[i] != proc_event::PROC_EVENT_EXEC && kinds[i] != proc_event::PROC_EVENT_NONE)
        others.push_back(kinds[i]);
    }
  };
  {
    // A window of some microseconds each time: opens for as long as a
    // hundred starts take, which puts some of them in it.
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::thread starter([&] {
      while (!done)
        if (start() > 0) started++;
    });
    const auto begin = std::chrono::steady_clock::now();
    DWORD failed = 0;
    while (!failed && started < 100 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(30)) {
      HANDLE fresh = OpenProgramStarts();
      if (!fresh) failed = GetLastError();
      for (int n; fresh && (n = QvProgramStartMessages(fresh, kinds, ids, 256, 0)) > 0;) take(n);
      if (fresh) CloseHandle(fresh);
    }
    done = true;
    starter.join();
    ASSERT_EQ(failed, 0u);
  }
  EXPECT_TRUE(others.empty()) << others.size()
                              << " messages of other kinds in sources just opened, the first of kind 0x" << std::hex
                              << others.front();
  others.clear();
  HANDLE starts = OpenProgramStarts();
  ASSERT_NE(starts, nullptr) << GetLastError();
  child = start();
  ASSERT_GT(child, 0);
  // Other programs may start meanwhile: the child's exec is among them, and
  // its exit, queued before its parent reaped it, would be too.
  for (auto begin = std::chrono::steady_clock::now();
       !execSeen && std::chrono::steady_clock::now() - begin < std::chrono::seconds(30);) {
    int n = QvProgramStartMessages(starts, kinds, ids, 256, 1000);
    ASSERT_GE(n, 0);
    take(n);
  }
  for (int n; (n = QvProgramStartMessages(starts, kinds, ids, 256, 0)) > 0;) take(n);
  EXPECT_TRUE(execSeen) << "the child's exec was not told";
  EXPECT_TRUE(others.empty()) << others.size() << " messages of other kinds, the first of kind 0x" << std::hex
                              << others.front();
  CloseHandle(starts);
}

// The ids handed out since a mark are the processes started since: never
// their threads, nor one that has come and gone. No mark yet, or more ids
// than the room, and the caller is sent to a listing.
TEST(ProcessesStartedSince, TellsTheProcessesStartedAndNotTheirThreads) {
  qvtest::AllocatorHold cursor(false);  // its oracle is the allocator's cursor
  DWORD ids[4096];
  DWORD n = 99;
  ULONGLONG mark = 0;
  EXPECT_FALSE(ProcessesStartedSince(&mark, ids, 4096, &n)) << "no mark yet";
  EXPECT_EQ(n, 0u);
  ASSERT_NE(mark, 0u);
  // A burst of another program's may send this one to a listing: tried again then.
  bool told = false;
  for (int tries = 0; tries < 3 && !told; ++tries) {
    ProcessesStartedSince(&mark, ids, 4096, &n);
    DWORD gone;
    {
      qvtest::Child brief(qvtest::SleeperPath(), {"1"});
      gone = static_cast<DWORD>(brief.pid());
    }
    qvtest::Child child(qvtest::SleeperPath(), {"6"});
    ASSERT_GT(child.pid(), 0);
    if (!ProcessesStartedSince(&mark, ids, 4096, &n)) continue;
    told = true;
    std::vector<DWORD> started(ids, ids + n);
    auto has = [&](DWORD id) { return std::find(started.begin(), started.end(), id) != started.end(); };
    EXPECT_TRUE(has(static_cast<DWORD>(child.pid())));
    EXPECT_FALSE(has(gone)) << "ended before the call";
    DIR* d = opendir(("/proc/" + std::to_string(child.pid()) + "/task").c_str());
    ASSERT_NE(d, nullptr);
    int threads = 0;
    while (dirent* e = readdir(d)) {
      DWORD tid = static_cast<DWORD>(atol(e->d_name));
      if (e->d_name[0] == '.' || tid == static_cast<DWORD>(child.pid())) continue;
      ++threads;
      EXPECT_FALSE(has(tid)) << "thread " << tid;
    }
    closedir(d);
    EXPECT_GE(threads, 5);  // a sanitizer adds one of its own
    qvtest::Child another(qvtest::SleeperPath(), {"1"});
    EXPECT_FALSE(ProcessesStartedSince(&mark, ids, 0, &n)) << "no room";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  }
  EXPECT_TRUE(told);
}

// More processes than a cache of 16384 held: each is still found, and one
// past every pid there can be lets go of one alone, never of all (which
// made every pass past that list all of them again).
TEST(ThreadCacheRoom, FullCacheLetsGoOfOneNotAll) {
  qv::ThreadCache cache;  // of its own: the layer's is left as it is
  long pidMax = 0;
  ASSERT_TRUE(std::ifstream("/proc/sys/kernel/pid_max") >> pidMax);
  const pid_t most = std::max<pid_t>(16384, static_cast<pid_t>(pidMax));
  const std::vector<pid_t> one{1};
  auto found = [&](pid_t pid) {
    std::vector<pid_t> tids;
    qv::IdsState since;
    return cache.Find(pid, static_cast<ino_t>(pid), 1, &tids, &since);
  };
  struct Case {
    const char* what;
    pid_t upTo;  // kept from pid 1 up to this
    int lost;    // of those, how many are no longer found
  } cases[] = {{"past 16384", 20000, 0}, {"every pid there can be", most, 0}, {"one more", most + 1, 1}};
  pid_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (; kept < c.upTo; ++kept) cache.Keep(kept + 1, static_cast<ino_t>(kept + 1), one, -1, qv::IdsState());
    int lost = 0;
    for (pid_t pid = 1; pid <= c.upTo; ++pid) lost += !found(pid);
    EXPECT_EQ(lost, c.lost);
  }
}

}  // namespace
