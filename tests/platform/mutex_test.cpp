// Named mutexes of the layer between real processes, and what a hostile
// runtime folder does to them.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/win.h"
#include "tests/support/scratch.h"

namespace {

class Mutex : public qvtest::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    runtime_ = Path("runtime");
    ASSERT_EQ(0, mkdir(runtime_.c_str(), 0700));
    const char* old = getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    Scratch::TearDown();
  }

  // What CreateMutexA gives another process: 0 created, 1 already there, 2 failed.
  static int InChild(const char* name) {
    pid_t pid = fork();
    if (pid == 0) {
      HANDLE h = CreateMutexA(NULL, FALSE, name);
      _exit(!h ? 2 : GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string runtime_, old_;
  bool hadOld_ = false;
};

TEST_F(Mutex, ExistsWhileAnyProcessHoldsIt) {
  HANDLE first = CreateMutexA(NULL, FALSE, "Quorvane-test");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(InChild("Quorvane-test"), 1) << "another process sees it";
  EXPECT_EQ(InChild("Quorvane-other"), 0) << "another name is another mutex";
  HANDLE second = CreateMutexA(NULL, FALSE, "Quorvane-test");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "and so does this one";
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(InChild("Quorvane-test"), 1) << "one handle is still open";
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_EQ(InChild("Quorvane-test"), 0) << "gone with its last handle";
}

TEST_F(Mutex, GoesWithAProcessThatWasKilled) {
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE h = CreateMutexA(NULL, FALSE, "Quorvane-killed");
    char c = h ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(3);
    pause();
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(InChild("Quorvane-killed"), 1);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(InChild("Quorvane-killed"), 0);
  close(ready[0]);
  close(ready[1]);
}

TEST_F(Mutex, NamesStayApartInTheirFiles) {
  HANDLE a = CreateMutexA(NULL, FALSE, "a/b");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(InChild("a%2Fb"), 0);
  EXPECT_EQ(InChild("a%2fb"), 0);
  EXPECT_EQ(InChild("A/b"), 0) << "names keep their case";
  EXPECT_EQ(InChild("a/b"), 1);
  CloseHandle(a);
}

// One owner at a time, across processes and across this process's threads;
// the owner may wait again, a waiter gives up when its time is out and learns
// who owns it, and an owner that ends lets it go.
TEST_F(Mutex, OneOwnerAtATime) {
  HANDLE mine = CreateMutexA(NULL, FALSE, "Quorvane-turn");
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0) << "again, by its owner";

  // 0 owned, 1 timed out having read this process's id, 2 anything else.
  auto child = [](bool expectOwner) {
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      HANDLE h = CreateMutexA(NULL, FALSE, "Quorvane-turn");
      if (!h) _exit(2);
      DWORD r = WaitForSingleObject(h, expectOwner ? 10000 : 50);
      if (r == WAIT_OBJECT_0) _exit(ReleaseMutex(h) ? 0 : 2);
      _exit(r == WAIT_TIMEOUT && MutexOwnerProcessId(h) == (DWORD)parent ? 1 : 2);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  };
  EXPECT_EQ(child(false), 1);
  HANDLE other = CreateMutexA(NULL, FALSE, "Quorvane-turn");
  ASSERT_NE(other, nullptr);
  std::thread thread([other] { EXPECT_EQ(WaitForSingleObject(other, 50), WAIT_TIMEOUT) << "another thread waits"; });
  thread.join();
  SetLastError(0);
  std::thread stranger([mine] {
    EXPECT_FALSE(ReleaseMutex(mine));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
  });
  stranger.join();

  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_EQ(child(false), 1) << "owned as often as it was waited for";
  EXPECT_TRUE(ReleaseMutex(mine));
  EXPECT_EQ(child(true), 0);
  EXPECT_EQ(MutexOwnerProcessId(mine), 0u);

  // A killed owner lets go.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t owner = fork();
  if (owner == 0) {
    HANDLE h = CreateMutexA(NULL, FALSE, "Quorvane-turn");
    char c = h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  EXPECT_EQ(WaitForSingleObject(other, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(other));
  close(ready[0]);
  close(ready[1]);
  CloseHandle(other);
  CloseHandle(mine);
}

TEST_F(Mutex, RefusesWhatItDoesNotOffer) {
  const std::string longName(300, 'x');
  struct Case {
    const char* name;
    BOOL owner;
    const char* mutexName;
    DWORD error;
  } cases[] = {
      {"initial ownership", TRUE, "Quorvane-owned", ERROR_NOT_SUPPORTED},
      {"no name", FALSE, nullptr, ERROR_INVALID_PARAMETER},
      {"empty name", FALSE, "", ERROR_INVALID_PARAMETER},
      {"too long", FALSE, longName.c_str(), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateMutexA(NULL, c.owner, c.mutexName), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

// A link planted in the runtime folder is not followed, and a file of
// another user is not taken for ours.
TEST_F(Mutex, PlantedFilesAreRefused) {
  std::string target = Path("target");
  Put(target, "keep");
  // The layer's folder itself a link: no mutex, and nothing written through it.
  ASSERT_EQ(0, symlink(target.c_str(), (runtime_ + "/qv").c_str()));
  SetLastError(0);
  EXPECT_EQ(CreateMutexA(NULL, FALSE, "Quorvane-linked"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(target), "keep");
  ASSERT_EQ(0, unlink((runtime_ + "/qv").c_str()));

  ASSERT_EQ(0, mkdir((runtime_ + "/qv").c_str(), 0700));
  ASSERT_EQ(0, symlink(target.c_str(), (runtime_ + "/qv/mutex-Quorvane-link").c_str()));
  SetLastError(0);
  EXPECT_EQ(CreateMutexA(NULL, FALSE, "Quorvane-link"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(target), "keep");

  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to make";
  std::string foreign = runtime_ + "/qv/mutex-Quorvane-foreign";
  Put(foreign, "");
  ASSERT_EQ(0, chown(foreign.c_str(), 65534, 65534));
  SetLastError(0);
  EXPECT_EQ(CreateMutexA(NULL, FALSE, "Quorvane-foreign"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// A runtime folder that others may enter is not used: the mutex is made in
// the user's own fallback folder, where another process finds it as well.
TEST_F(Mutex, OpenRuntimeFolderIsPassedOver) {
  ASSERT_EQ(0, chmod(runtime_.c_str(), 0777));
  HANDLE h = CreateMutexA(NULL, FALSE, "Quorvane-open-runtime");
  ASSERT_NE(h, nullptr);
  struct stat st;
  EXPECT_NE(0, lstat((runtime_ + "/qv").c_str(), &st)) << "nothing made in a folder that others may write";
  std::string fallback = "/tmp/qv-" + std::to_string(geteuid());
  ASSERT_EQ(0, lstat(fallback.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(0, lstat((fallback + "/mutex-Quorvane-open-runtime").c_str(), &st));
  EXPECT_EQ(InChild("Quorvane-open-runtime"), 1);
  CloseHandle(h);
}

}  // namespace

namespace {

// The last holder to close takes the name away, and nothing else does: a
// holder that was killed leaves its file to the next; so the folder does not
// grow with the names ever used.
TEST_F(Mutex, TheLastHolderTakesTheNameAway) {
  const std::string file = runtime_ + "/qv/mutex-Quorvane-last";
  struct stat st;
  HANDLE a = CreateMutexA(NULL, FALSE, "Quorvane-last");
  HANDLE b = CreateMutexA(NULL, FALSE, "Quorvane-last");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_EQ(0, lstat(file.c_str(), &st)) << "one handle is still open";
  EXPECT_EQ(InChild("Quorvane-last"), 1);
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_NE(0, lstat(file.c_str(), &st)) << "gone with the last handle";

  // A killed holder's file is taken up again, and then taken away.
  EXPECT_EQ(InChild("Quorvane-last"), 0);
  ASSERT_EQ(0, lstat(file.c_str(), &st)) << "a child that ended without closing";
  HANDLE c = CreateMutexA(NULL, FALSE, "Quorvane-last");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(c));
  EXPECT_NE(0, lstat(file.c_str(), &st));

  for (int i = 0; i < 50; ++i) {
    HANDLE h = CreateMutexA(NULL, FALSE, ("Quorvane-many-" + std::to_string(i)).c_str());
    ASSERT_NE(h, nullptr);
    CloseHandle(h);
  }
  int left = 0;
  if (DIR* d = opendir((runtime_ + "/qv").c_str())) {
    while (dirent* e = readdir(d)) left += strncmp(e->d_name, "mutex-", 6) == 0;
    closedir(d);
  }
  EXPECT_EQ(left, 0) << "files of names nobody holds";
}

// Names made and taken away by many processes at once: one owner at a time
// all along (a count kept in a file, read and written back in each turn).
TEST_F(Mutex, NamesComeAndGoAndOwnersStayAlone) {
  const std::string count = Path("count");
  Put(count, "0");
  const int kProcesses = 6, kTurns = 150;
  pid_t pids[kProcesses];
  for (pid_t& pid : pids) {
    pid = fork();
    if (pid == 0) {
      for (int i = 0; i < kTurns; ++i) {
        HANDLE h = CreateMutexA(NULL, FALSE, "Quorvane-churn");
        if (!h || WaitForSingleObject(h, 60000) != WAIT_OBJECT_0) _exit(2);
        int fd = open(count.c_str(), O_RDWR);
        char text[16] = {};
        if (fd < 0 || pread(fd, text, sizeof text - 1, 0) <= 0) _exit(3);
        std::string next = std::to_string(atoi(text) + 1);
        if (ftruncate(fd, 0) != 0 || pwrite(fd, next.data(), next.size(), 0) != (ssize_t)next.size()) _exit(3);
        close(fd);
        if (!ReleaseMutex(h) || !CloseHandle(h)) _exit(4);
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(Get(count), std::to_string(kProcesses * kTurns));
}

// A start stopped in the moment of making the name (its first byte locked
// exclusively, as between its two locks) stops the others only for the wait's
// bound: they fail with ERROR_TIMEOUT and go on; a start that came before it
// is not disturbed.
TEST_F(Mutex, AStartStoppedInItsMomentHoldsNobodyForEver) {
  HANDLE before = CreateMutexA(NULL, FALSE, "Quorvane-stopped-before");
  ASSERT_NE(before, nullptr);  // and the folder is there
  const std::string file = runtime_ + "/qv/mutex-Quorvane-stopped";
  pid_t stopped = fork();
  if (stopped == 0) {
    int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 1;
    if (fd < 0 || fcntl(fd, F_OFD_SETLK, &l) != 0) _exit(2);
    raise(SIGSTOP);
    _exit(0);
  }
  ASSERT_GT(stopped, 0);
  int status = 0;
  ASSERT_EQ(stopped, waitpid(stopped, &status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status));

  // Asked in a child, which is ended if it is still waiting after a minute.
  pid_t asker = fork();
  if (asker == 0) {
    HANDLE h = CreateMutexA(NULL, FALSE, "Quorvane-stopped");
    _exit(h ? 1 : GetLastError() == ERROR_TIMEOUT ? 0 : 2);
  }
  ASSERT_GT(asker, 0);
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    ended = waitpid(asker, &status, WNOHANG) == asker;
    if (!ended) usleep(100000);
  }
  if (!ended) {
    kill(asker, SIGKILL);
    waitpid(asker, nullptr, 0);
  }
  EXPECT_TRUE(ended) << "still waiting for the stopped start after a minute";
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(InChild("Quorvane-stopped-before"), 1) << "other names are not held up";
  kill(stopped, SIGKILL);
  waitpid(stopped, nullptr, 0);
  EXPECT_EQ(InChild("Quorvane-stopped"), 0) << "free again once it has gone";
  CloseHandle(before);
}

}  // namespace
