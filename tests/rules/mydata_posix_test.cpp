// The rules file against other users and other processes, on the Linux layer:
// planted links, files that are no regular file, read-only targets, two
// writers, and saves killed part-way. Another user is a child process that
// drops to an unprivileged uid, as setpriv does; those cases need root.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/mydata.h"
#include "tests/support/scratch.h"

namespace {

constexpr uid_t kOther = 65534;  // the unprivileged "other user"

void AddRule(MYDATA& m, const std::string& name, DWORD mask) {
  ENTRY e;
  memset(&e, 0, sizeof e);
  memcpy(e.name, name.c_str(), name.size() + 1);
  e.mask = mask;
  m.Add(&e, sizeof e);
}

// The bytes that a save of version v writes: enough rules that a torn file
// is seen as one.
std::string Version(int v, MYDATA* m = nullptr, int rules = 200) {
  std::string bytes;
  for (int i = 0; i < rules; ++i) {
    char name[64], line[80];
    snprintf(name, sizeof name, "/opt/v%d/program-%03d", v, i);
    snprintf(line, sizeof line, "%s|%04x\r\n", name, static_cast<unsigned>(v + 1));
    bytes += line;
    if (m) AddRule(*m, name, static_cast<DWORD>(v + 1));
  }
  return bytes;
}

// Runs body in a child process (as the other user when asked) and returns
// the code it exits with; -1 when it had to be killed after the deadline.
int InChild(const std::function<int()>& body, bool asOther = false, int seconds = 20) {
  pid_t pid = fork();
  if (pid == 0) {
    if (asOther && (setgroups(0, nullptr) != 0 || setresgid(kOther, kOther, kOther) != 0 ||
                    setresuid(kOther, kOther, kOther) != 0))
      _exit(100);
    _exit(body());
  }
  for (int waited = 0; waited < seconds * 100; ++waited) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

class RulesFileHostile : public qvtest::Scratch {
 protected:
  void NeedRoot() {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user as well";
  }
  // The folder as another user can write it.
  void OpenFolder() { ASSERT_EQ(0, chmod(dir_.c_str(), 0777)); }
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  static mode_t ModeOf(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
};

// A user who may write the folder links the old temporary name to a file of
// root's, by symbolic and by hard link: root's saves write neither.
TEST_F(RulesFileHostile, PlantedLinksAreNotWrittenThrough) {
  NeedRoot();
  OpenFolder();
  std::string victimDir = Path("victims");
  ASSERT_EQ(0, mkdir(victimDir.c_str(), 0700));
  std::string soft = victimDir + "/by-symlink", hard = victimDir + "/by-hardlink";
  Put(soft, "root's secret 1\n");
  Put(hard, "root's secret 2\n");
  std::string p = Path("data.txt");
  Put(p, "old|0001\r\n");
  std::string tmp = p + ".tmp";
  ASSERT_EQ(0, InChild([&] { return symlink(soft.c_str(), tmp.c_str()) == 0 ? 0 : 1; }, true));
  MYDATA m;
  AddRule(m, "/new", 2);
  EXPECT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ("/new|0002\r\n", Get(p));
  EXPECT_EQ("root's secret 1\n", Get(soft));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp)) << "the other user's link stays";
  ASSERT_EQ(0, unlink(tmp.c_str()));
  // The kernel may refuse the other user a hard link to root's file; the
  // save meets the same link when root makes it.
  ASSERT_EQ(0, link(hard.c_str(), tmp.c_str()));
  EXPECT_NE(0, m.Save(p.c_str()));
  EXPECT_EQ("root's secret 2\n", Get(hard));
  EXPECT_EQ(2u, std::filesystem::hard_link_count(hard));
  EXPECT_EQ((std::set<std::string>{"data.txt", "data.txt.tmp", "victims"}), Names());
}

// The layer's exclusive creation itself: an existing name of any kind is
// never opened, and nothing behind it changes.
TEST_F(RulesFileHostile, CreateNewNeverOpensAnExistingName) {
  std::string target = Path("target");
  Put(target, "untouched");
  ASSERT_EQ(0, symlink(target.c_str(), Path("soft").c_str()));
  ASSERT_EQ(0, symlink(Path("nowhere").c_str(), Path("dangling").c_str()));
  ASSERT_EQ(0, link(target.c_str(), Path("hard").c_str()));
  for (const char* name : {"soft", "dangling", "hard", "target"}) {
    HANDLE h = CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h) << name;
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError()) << name;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  EXPECT_EQ("untouched", Get(target));
  EXPECT_FALSE(std::filesystem::exists(Path("nowhere"))) << "a dangling link is not followed";
}

// What is no regular file is "could not be read", and the load returns at
// once: an endless device, a FIFO with or without a writer, an empty device.
TEST_F(RulesFileHostile, OnlyRegularFilesAreRead) {
  std::string fifo = Path("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  struct Case {
    const char* what;
    std::string path;
    bool writer;
  } cases[] = {
      {"link to /dev/zero", Path("zero"), false},
      {"link to /dev/null", Path("null"), false},
      {"fifo", fifo, false},
      {"fifo with a silent writer", fifo, true},
  };
  ASSERT_EQ(0, symlink("/dev/zero", cases[0].path.c_str()));
  ASSERT_EQ(0, symlink("/dev/null", cases[1].path.c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int writer = -1;
    if (c.writer) writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // never writes
    int rc = InChild(
        [&] {
          MYDATA m;
          if (m.Load(c.path.c_str()) != 0) return 1;
          if (GetLastError() != ERROR_NOT_SUPPORTED) return 2;
          return m.count == 0 ? 0 : 3;
        },
        false, 10);
    EXPECT_EQ(0, rc) << "-1: the load hung";
    if (writer >= 0) close(writer);
  }
}

TEST_F(RulesFileHostile, UnreadableFileIsNotLoadedAsEmpty) {
  NeedRoot();
  OpenFolder();
  std::string p = Path("data.txt");
  Put(p, "a|1\r\n");
  ASSERT_EQ(0, chmod(p.c_str(), 0600));
  int rc = InChild(
      [&] {
        MYDATA m;
        if (m.Load(p.c_str()) != 0) return 1;
        return GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2;
      },
      true);
  EXPECT_EQ(0, rc);
}

// A file of root's in a folder that the other user may write: Linux would let
// the rename replace it; Windows refuses, and so does the layer.
TEST_F(RulesFileHostile, FileTheCallerMayNotWriteIsNotReplaced) {
  NeedRoot();
  OpenFolder();
  std::string p = Path("data.txt");
  Put(p, "root's|0001\r\n");
  ASSERT_EQ(0, chmod(p.c_str(), 0644));
  int rc = InChild(
      [&] {
        MYDATA m;
        AddRule(m, "/forged", 3);
        if (m.Save(p.c_str()) != 0) return 1;
        return GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2;
      },
      true);
  EXPECT_EQ(0, rc);
  EXPECT_EQ("root's|0001\r\n", Get(p));
  EXPECT_EQ((std::set<std::string>{"data.txt"}), Names());
}

TEST_F(RulesFileHostile, ReplacedFileKeepsItsPermissionBits) {
  std::string p = Path("data.txt");
  MYDATA m;
  AddRule(m, "/a", 1);
  for (mode_t mode : {0600, 0640, 0664, 0606}) {
    Put(p, "old|0001\r\n");
    ASSERT_EQ(0, chmod(p.c_str(), mode));
    ASSERT_NE(0, m.Save(p.c_str()));
    EXPECT_EQ(mode, ModeOf(p)) << std::oct << mode;
  }
}

// Two processes save in a loop while a third reads; one of them is frozen
// again and again at an arbitrary point of its save while the other goes on,
// so that the saves interleave in every way. Every read, and the file at the
// end, is one whole version; no temporary file is left.
TEST_F(RulesFileHostile, TwoWritersLeaveOneWholeVersion) {
  std::string p = Path("data.txt");
  const int kRules = 2000;
  Put(p, Version(0, nullptr, kRules));
  std::set<std::string> versions;
  for (int v = 0; v < 3; ++v) versions.insert(Version(v, nullptr, kRules));
  int stop[2];
  ASSERT_EQ(0, pipe(stop));
  auto until_stopped = [&](const std::function<bool()>& step) {
    pid_t pid = fork();
    if (pid == 0) {
      close(stop[1]);
      struct pollfd end = {stop[0], POLLIN, 0};
      int good = 0;
      while (poll(&end, 1, 0) == 0) good += step();
      _exit(good > 0 ? 0 : 1);
    }
    return pid;
  };
  MYDATA one, two;
  Version(1, &one, kRules);
  Version(2, &two, kRules);
  // A save may be refused while the other holds the file; some must succeed.
  pid_t a = until_stopped([&] { return one.Save(p.c_str()) != 0; });
  pid_t b = until_stopped([&] { return two.Save(p.c_str()) != 0; });
  pid_t reader = until_stopped([&] { return versions.count(Get(p)) ? true : (_exit(2), false); });
  close(stop[0]);
  unsigned seed = static_cast<unsigned>(getpid());
  bool whole = true;
  for (int round = 0; round < 400 && whole; ++round) {
    seed = seed * 1103515245u + 12345u;
    usleep(50 + (seed >> 8) % 400);
    kill(a, SIGSTOP);
    usleep(500 + (seed >> 4) % 1000);
    whole = versions.count(Get(p)) > 0;
    kill(a, SIGCONT);
  }
  EXPECT_TRUE(whole) << "torn while a writer was frozen";
  close(stop[1]);
  for (pid_t pid : {a, b, reader}) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (pid == reader ? "a read saw a torn or empty file" : "a writer never saved");
  }
  EXPECT_TRUE(versions.count(Get(p))) << "torn at the end";
  EXPECT_EQ((std::set<std::string>{"data.txt"}), Names());
}

// A save killed at any point leaves the old version or the new one.
TEST_F(RulesFileHostile, KilledSavesLeaveOneWholeVersion) {
  std::string p = Path("data.txt");
  Put(p, Version(0));
  std::set<std::string> versions;
  for (int v = 0; v < 4; ++v) versions.insert(Version(v));
  unsigned seed = static_cast<unsigned>(getpid());
  for (int kill = 0; kill < 40; ++kill) {
    int up[2];
    ASSERT_EQ(0, pipe(up));
    pid_t pid = fork();
    if (pid == 0) {
      close(up[0]);
      MYDATA a, b;
      Version(1 + kill % 3, &a);
      Version(1 + (kill + 1) % 3, &b);
      if (write(up[1], "r", 1) != 1) _exit(1);
      for (;;) {
        a.Save(p.c_str());
        b.Save(p.c_str());
      }
    }
    close(up[1]);
    char c;
    ASSERT_EQ(1, read(up[0], &c, 1));
    close(up[0]);
    seed = seed * 1103515245u + 12345u;
    usleep(200 + (seed >> 8) % 5000);
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(versions.count(Get(p))) << "kill " << kill << " tore the file";
  }
}

}  // namespace
