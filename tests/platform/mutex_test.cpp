// Named mutexes of the layer between real processes, and what a hostile
// runtime folder does to them.
#include <signal.h>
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
    if (hadOld_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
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
