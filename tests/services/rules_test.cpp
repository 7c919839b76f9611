// The rules file read again when someone else changed it: before a save, on
// the enforcement thread's way, and never over a file that cannot be read.
// Real files in a fresh working folder; the layer's real message boxes,
// answered as a user would (offscreen).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "process/enforce.h"
#include "rules/container.h"
#include "tests/support/scratch.h"
#include "services/folder.h"
#include "services/rules_file.h"

namespace {

struct Boxes {
  int shown = 0;
  std::string text;
};

int Answer(const QvMessageBoxSeen* box, void* context) {
  auto* b = static_cast<Boxes*>(context);
  ++b->shown;
  b->text = box->text;
  return IDOK;
}

class Reload : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    QvAnswerMessageBoxes(Answer, &boxes_);
  }
  void TearDown() override {
    QvAnswerMessageBoxes(nullptr, nullptr);
    {
      std::lock_guard<std::mutex> hold(containerLock);
      MYDATA empty;
      container.Swap(empty);
    }
    EnteredScratch::TearDown();
  }

  static std::string Get() {
    std::ifstream f("data.txt", std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // As an editor saves: the whole file anew under another name, renamed over.
  static void EditByRename(const std::string& bytes) {
    {
      std::ofstream f("data.txt.edit", std::ios::binary | std::ios::trunc);
      f << bytes;
    }
    ASSERT_EQ(0, rename("data.txt.edit", "data.txt"));
  }
  static void EditInPlace(const std::string& bytes) {
    std::ofstream f("data.txt", std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  static std::set<std::string> Lines() {
    std::set<std::string> out;
    std::istringstream in(Get());
    for (std::string l; std::getline(in, l);) out.insert(l);
    return out;
  }
  static DWORD Find(const char* path) {
    std::lock_guard<std::mutex> hold(containerLock);
    return container.Find(path);
  }
  static ENTRY Rule(const char* name, DWORD mask) {
    ENTRY e;
    memset(&e, 0, sizeof e);
    strcpy(e.name, name);
    e.mask = mask;
    return e;
  }

  Boxes boxes_;
};

TEST_F(Reload, OutsideEditsAreTakenInAndKeptBySaves) {
  EditInPlace("c:\\a.exe|0003\r\n");
  ASSERT_TRUE(LoadRules());
  unsigned long loads = RulesLoads();
  EXPECT_FALSE(ReloadRules());
  EXPECT_EQ(loads, RulesLoads()) << "an untouched file is not read again";

  EditByRename("c:\\a.exe|0003\r\nc:\\b.exe|0005\r\n");
  ReloadRules();
  EXPECT_EQ(loads + 1, RulesLoads());
  EXPECT_EQ(5u, Find("c:\\b.exe"));

  // Our own save is no outside change.
  ASSERT_TRUE(StoreRule(nullptr, Rule("c:\\c.exe", 6), true));
  ReloadRules();
  EXPECT_EQ(loads + 1, RulesLoads());

  // An edit in place, then a save of ours that has not passed a reload yet.
  EditInPlace(Get() + "c:\\d.exe|0008\r\n");
  ASSERT_TRUE(StoreRule(nullptr, Rule("c:\\e.exe", 9), true));
  EXPECT_EQ((std::set<std::string>{"c:\\a.exe|0003\r", "c:\\b.exe|0005\r", "c:\\c.exe|0006\r", "c:\\d.exe|0008\r",
                                   "c:\\e.exe|0009\r"}),
            Lines());

  // A removal after an outside change of that very rule.
  EditByRename(Get() + "c:\\f.exe|000a\r\n");
  ASSERT_TRUE(StoreRule(nullptr, Rule("c:\\b.exe", 0), false));
  EXPECT_EQ(0u, Find("c:\\b.exe"));
  EXPECT_EQ(10u, Find("c:\\f.exe"));
  EXPECT_EQ(0u, Lines().count("c:\\b.exe|0005\r"));
  EXPECT_EQ(1u, Lines().count("c:\\f.exe|000a\r"));

  // The exit's save takes in what came last.
  EditByRename(Get() + "c:\\g.exe|0001\r\n");
  ASSERT_TRUE(SaveRules(nullptr));
  EXPECT_EQ(1u, Lines().count("c:\\g.exe|0001\r"));

  // A file taken away keeps the rules, and the next save writes them back.
  std::set<std::string> all = Lines();
  ASSERT_EQ(0, unlink("data.txt"));
  EXPECT_FALSE(ReloadRules());
  EXPECT_EQ(3u, Find("c:\\a.exe"));
  ASSERT_TRUE(SaveRules(nullptr));
  EXPECT_EQ(all, Lines());
  EXPECT_EQ(0, boxes_.shown);
}

// Lines of the user's that are no rules stay where they were through our
// saves, also when they were written while the program runs.
TEST_F(Reload, HandEditedLinesSurviveOurSaves) {
  EditInPlace("; pinned by hand\r\nc:\\a.exe|0003\r\n");
  ASSERT_TRUE(LoadRules());
  ASSERT_TRUE(StoreRule(nullptr, Rule("c:\\b.exe", 5), true));
  EXPECT_EQ("; pinned by hand\r\nc:\\a.exe|0003\r\nc:\\b.exe|0005\r\n", Get());

  EditByRename(Get() + "; after b\nno rule");
  ASSERT_TRUE(StoreRule(nullptr, Rule("c:\\a.exe", 6), true));  // a changed rule goes last
  const std::string want = "; pinned by hand\r\nc:\\b.exe|0005\r\n; after b\nno rule\r\nc:\\a.exe|0006\r\n";
  EXPECT_EQ(want, Get());
  ASSERT_TRUE(SaveRules(nullptr));
  EXPECT_EQ(want, Get());
  EXPECT_EQ(0, boxes_.shown);
}

TEST_F(Reload, AFileThatCannotBeReadKeepsTheRulesAndIsNotReplaced) {
  EditInPlace("c:\\a.exe|0003\r\n");
  ASSERT_TRUE(LoadRules());
  const std::string theirs = "c:\\b.exe|0005\r\n";
  // A FIFO in its place, which is no file of rules: a lock would not do,
  // since no lock keeps a read out.
  ASSERT_EQ(0, mkfifo("data.txt.fifo", 0600));
  ASSERT_EQ(0, rename("data.txt.fifo", "data.txt"));

  EXPECT_TRUE(ReloadRules()) << "the first reload that fails is to be told";
  EXPECT_FALSE(ReloadRules()) << "told once only";
  EXPECT_EQ(3u, Find("c:\\a.exe"));
  EXPECT_EQ(0u, Find("c:\\b.exe"));

  TellUnreadRules(nullptr);
  EXPECT_EQ(1, boxes_.shown);
  EXPECT_EQ(0u, boxes_.text.find("Could not read the rules in " + dir_ + "/data.txt: ")) << boxes_.text;
  EXPECT_FALSE(SaveRules(nullptr));
  EXPECT_FALSE(StoreRule(nullptr, Rule("c:\\c.exe", 6), true));
  EXPECT_EQ(3, boxes_.shown);
  struct stat st;
  ASSERT_EQ(0, lstat("data.txt", &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "what could not be read is not replaced";
  EditByRename(theirs);

  // Readable again: theirs is the list now, and saves go on.
  EXPECT_FALSE(ReloadRules());
  EXPECT_EQ(5u, Find("c:\\b.exe"));
  EXPECT_EQ(0u, Find("c:\\a.exe"));
  ASSERT_TRUE(StoreRule(nullptr, Rule("c:\\c.exe", 6), true));
  EXPECT_EQ((std::set<std::string>{"c:\\b.exe|0005\r", "c:\\c.exe|0006\r"}), Lines());
}

// A change that could not be saved is in force nowhere: the list is put
// back as it was, every rule of the path in its place.
TEST_F(Reload, AChangeThatIsNotSavedLeavesTheListAsItWas) {
  const std::string file = "c:\\a.exe|0003\r\nc:\\b.exe|0005\r\nC:\\A.exe|0\r\nc:\\a.exe|0007\r\n";
  struct Case {
    const char* what;
    bool keep;
    bool fifo;  // else read-only
  } cases[] = {{"changed, read-only", true, false},
               {"removed, read-only", false, false},
               {"changed, unreadable", true, true},
               {"removed, unreadable", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("data.txt");
    EditInPlace(file);
    {
      std::lock_guard<std::mutex> hold(containerLock);
      MYDATA empty;
      container.Swap(empty);
    }
    ASSERT_TRUE(LoadRules());
    if (c.fifo) {
      ASSERT_EQ(0, unlink("data.txt"));
      ASSERT_EQ(0, mkfifo("data.txt", 0600));
    } else {
      ASSERT_EQ(0, chmod("data.txt", 0444));
    }
    EXPECT_FALSE(StoreRule(nullptr, Rule("c:\\a.exe", 6), c.keep));
    std::vector<std::pair<std::string, DWORD>> held;
    {
      std::lock_guard<std::mutex> hold(containerLock);
      for (int i = 0; i < container.count; i++) {
        const ENTRY* e = container.At(i);
        held.emplace_back(e->name, e->mask);
      }
    }
    EXPECT_EQ((std::vector<std::pair<std::string, DWORD>>{
                  {"c:\\a.exe", 3}, {"c:\\b.exe", 5}, {"c:\\a.exe", 0}, {"c:\\a.exe", 7}}),
              held);
    if (!c.fifo) {
      EXPECT_EQ(file, Get()) << "the file stays whole";
      ASSERT_EQ(0, chmod("data.txt", 0644));
    }
  }
}

// The writers' turn as any writer of the folder takes it (another user's, or
// one with another environment, takes the same file): held in a child,
// which says when it has it and then does what the case asks.
class Turn : public Reload {
 protected:
  enum Then { kStop, kHoldMs };
  pid_t Hold(Then then, int ms = 0) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      HANDLE h = CreateFileA("data.txt.lock", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(2);
      if (then == kStop) raise(SIGSTOP);
      std::string before = Get();
      if (then == kHoldMs) usleep(ms * 1000);
      // Nobody else saved in this turn.
      bool alone = Get() == before;
      CloseHandle(h);
      _exit(alone ? 0 : 3);
    }
    char c = 0;
    bool had = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    close(ready[1]);
    return had ? pid : -1;
  }
  static bool Exists(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0;
  }
};

// A writer stopped while it holds the turn: the others give up within the
// bound and say who holds it; nothing is written meanwhile, and the pass's
// read does not wait at all. Killed there, it leaves its file, which the next
// writer takes up and removes.
TEST_F(Turn, AWriterThatCannotHaveItsTurnSaysWhoHasIt) {
  EditInPlace("c:\\a.exe|0003\r\n");
  ASSERT_TRUE(LoadRules());
  pid_t owner = Hold(kStop);
  ASSERT_GT(owner, 0);
  int status = 0;
  ASSERT_EQ(owner, waitpid(owner, &status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status));
  EditByRename("c:\\b.exe|0005\r\n");
  ReloadRules();
  EXPECT_EQ(5u, Find("c:\\b.exe")) << "a read takes no turn";
  EXPECT_FALSE(StoreRule(nullptr, Rule("c:\\c.exe", 6), true));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());
  EXPECT_EQ(1, boxes_.shown);
  EXPECT_NE(std::string::npos, boxes_.text.find("(process " + std::to_string(owner) + ")")) << boxes_.text;
  EXPECT_EQ("c:\\b.exe|0005\r\n", Get());
  kill(owner, SIGKILL);
  waitpid(owner, nullptr, 0);
  EXPECT_TRUE(Exists("data.txt.lock")) << "a killed holder leaves its file";
  EXPECT_TRUE(StoreRule(nullptr, Rule("c:\\c.exe", 6), true)) << "the turn is free once its owner has gone";
  EXPECT_EQ((std::set<std::string>{"c:\\b.exe|0005\r", "c:\\c.exe|0006\r"}), Lines());
  EXPECT_FALSE(Exists("data.txt.lock")) << "and the next writer takes it away";
}

// A writer waits the whole bound: a turn held for 2 to 3 s is only a busy one.
TEST_F(Turn, AWriterWaitsForABusyTurn) {
  EditInPlace("c:\\a.exe|0003\r\n");
  ASSERT_TRUE(LoadRules());
  pid_t owner = Hold(kHoldMs, 2500);
  ASSERT_GT(owner, 0);
  EXPECT_TRUE(StoreRule(nullptr, Rule("c:\\c.exe", 6), true)) << boxes_.text;
  int status = 0;
  ASSERT_EQ(owner, waitpid(owner, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "nobody saved in the holder's turn";
  EXPECT_EQ((std::set<std::string>{"c:\\a.exe|0003\r", "c:\\c.exe|0006\r"}), Lines());
  EXPECT_EQ(0, boxes_.shown);
  EXPECT_FALSE(Exists("data.txt.lock"));
}

// The enforcement thread reloads before each pass while saves go on: every
// outside edit and every save of ours ends in the file.
TEST_F(Reload, TheThreadsReloadsAndOurSavesTakeTurns) {
  EditInPlace("");
  ASSERT_TRUE(LoadRules());
  DWORD interval = Thread1Interval;
  Thread1Interval = 1;
  Thread1BeforePass = RulesBeforePass;
  HANDLE t = CreateThread(nullptr, 0, Thread1, nullptr, 0, nullptr);
  ASSERT_NE(nullptr, t);
  std::set<std::string> want;
  for (int i = 0; i < 40; ++i) {
    std::string theirs = "c:\\theirs" + std::to_string(i) + ".exe|0001\r\n";
    EditByRename(Get() + theirs);
    want.insert(theirs.substr(0, theirs.size() - 1));
    std::string ours = "c:\\ours" + std::to_string(i) + ".exe";
    ASSERT_TRUE(StoreRule(nullptr, Rule(ours.c_str(), 2), true));
    want.insert(ours + "|0002\r");
  }
  StopThread1(t);
  CloseHandle(t);
  Thread1BeforePass = nullptr;
  Thread1Interval = interval;
  EXPECT_EQ(want, Lines());
}

}  // namespace
