// The rules of rules.d: read in name order beside data.txt, read again when a
// file comes, goes or changes, refused when they are no regular file or (in
// a copy that acts for other users) another user's to change, and never
// written by a save. Real files in a fresh working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <mutex>
#include <string>
#include <vector>

#include "platform/win.h"
#include "process/status.h"
#include "rules/container.h"
#include "rules/patterns.h"
#include "services/errors.h"
#include "services/rules_dir.h"
#include "services/rules_file.h"
#include "tests/support/scratch.h"

namespace {

struct Held {
  std::string name;
  DWORD mask;
  std::string from;
  bool operator==(const Held& o) const { return name == o.name && mask == o.mask && from == o.from; }
};
std::ostream& operator<<(std::ostream& out, const Held& h) {
  return out << h.name << "|" << h.mask << " from " << h.from;
}

std::vector<Held> DirHeld() {
  std::lock_guard<std::mutex> hold(containerLock);
  std::vector<Held> out;
  for (int i = 0; i < dirRules.rules.count; i++)
    out.push_back({dirRules.rules.At(i)->name, dirRules.rules.At(i)->mask, dirRules.FileOf(i)});
  return out;
}

// The mask the pass would give the path, 0 for none.
DWORD MaskFor(const char* path) {
  std::lock_guard<std::mutex> hold(containerLock);
  const ENTRY* e = HoldingRule(container, dirRules.rules, path).entry();
  return e ? e->mask : 0;
}

class RulesDir : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    rulesErrorsInBox = false;
    ASSERT_EQ(mkdir("rules.d", 0755), 0);
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> hold(containerLock);
      while (container.GetCount() > 0) container.Del(0);
    }
    ReadRulesDir(true);  // no folder any more: nothing held
    EnteredScratch::TearDown();
  }
  // What ReadRulesDir told on standard error.
  std::string Told(bool always) {
    testing::internal::CaptureStderr();
    changed_ = ReadRulesDir(always);
    return testing::internal::GetCapturedStderr();
  }
  bool changed_ = false;
};

TEST_F(RulesDir, ReadsEveryTxtFileInNameOrderAndNothingElse) {
  Put("rules.d/b.txt", "/opt/b|0002\r\n");
  Put("rules.d/a.txt", "/opt/a|0001\r\n; a comment\r\n/opt/a2|0004\n");
  Put("rules.d/C.TXT", "/opt/c|0008\r\n");  // bytewise: capitals first
  Put("rules.d/notes.md", "/opt/md|0010\r\n");
  Put("rules.d/.hidden.txt", "/opt/hidden|0020\r\n");
  Put("rules.d/b.txt~", "/opt/backup|0040\r\n");
  ASSERT_EQ(mkdir("rules.d/folder.txt", 0755), 0);
  EXPECT_EQ(Told(true), "");
  EXPECT_TRUE(changed_);
  std::vector<Held> want = {{"/opt/c", 8, "rules.d/C.TXT"},
                            {"/opt/a", 1, "rules.d/a.txt"},
                            {"/opt/a2", 4, "rules.d/a.txt"},
                            {"/opt/b", 2, "rules.d/b.txt"}};
  EXPECT_EQ(DirHeld(), want);
  int files = 0;
  EXPECT_EQ(DirRuleCount(&files), 4);
  EXPECT_EQ(files, 3);
}

TEST_F(RulesDir, ReadAgainWhenAFileComesChangesOrGoes) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changed;
    std::vector<Held> held;
  };
  std::vector<Step> steps = {
      {"first look", [] {}, false, {}},
      {"a file comes",
       [this] { Put(Path("rules.d/10.txt"), "/opt/x|0001\r\n"); },
       true,
       {{"/opt/x", 1, "rules.d/10.txt"}}},
      {"nothing changed", [] {}, false, {{"/opt/x", 1, "rules.d/10.txt"}}},
      {"an edit of the same size",
       [this] { Put(Path("rules.d/10.txt"), "/opt/x|0002\r\n"); },
       true,
       {{"/opt/x", 2, "rules.d/10.txt"}}},
      {"a replace by rename",
       [this] {
         Put(Path("rules.d/.10.txt.new"), "/opt/y|0003\r\n");
         ASSERT_EQ(rename("rules.d/.10.txt.new", "rules.d/10.txt"), 0);
       },
       true,
       {{"/opt/y", 3, "rules.d/10.txt"}}},
      {"a second file before it",
       [this] { Put(Path("rules.d/05.txt"), "/opt/z|0004\r\n"); },
       true,
       {{"/opt/z", 4, "rules.d/05.txt"}, {"/opt/y", 3, "rules.d/10.txt"}}},
      {"a file of no rules' name",
       [this] { Put(Path("rules.d/readme"), "/opt/r|0004\r\n"); },
       false,
       {{"/opt/z", 4, "rules.d/05.txt"}, {"/opt/y", 3, "rules.d/10.txt"}}},
      {"a file goes", [] { ASSERT_EQ(unlink("rules.d/05.txt"), 0); }, true, {{"/opt/y", 3, "rules.d/10.txt"}}},
      {"the folder goes",
       [] {
         ASSERT_EQ(unlink("rules.d/10.txt"), 0);
         ASSERT_EQ(unlink("rules.d/readme"), 0);
         ASSERT_EQ(rmdir("rules.d"), 0);
       },
       true,
       {}},
      {"the folder comes back",
       [this] {
         ASSERT_EQ(mkdir("rules.d", 0755), 0);
         Put(Path("rules.d/1.txt"), "/opt/w|0001\r\n");
       },
       true,
       {{"/opt/w", 1, "rules.d/1.txt"}}},
  };
  ReadRulesDir(true);
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(Told(false), "") << s.what;
    EXPECT_EQ(changed_, s.changed) << s.what;
    EXPECT_EQ(DirHeld(), s.held) << s.what;
  }
}

// data.txt's rule of a path wins over rules.d's; a save of data.txt writes
// its own rules alone and leaves rules.d's files as they were.
TEST_F(RulesDir, DataTxtWinsAndASaveNeverTouchesRulesD) {
  const std::string fleet = "/opt/app|0001\r\n/opt/fleet|0002\r\n/opt/*|0004\r\n";
  Put("rules.d/fleet.txt", fleet);
  Put("data.txt", "/opt/app|0008\r\n");
  struct stat before;
  ASSERT_EQ(stat("rules.d/fleet.txt", &before), 0);
  ASSERT_TRUE(LoadRules());
  EXPECT_EQ(MaskFor("/opt/app"), 8u);
  EXPECT_EQ(MaskFor("/opt/fleet"), 2u);
  EXPECT_EQ(MaskFor("/opt/other"), 4u);
  // --status and the window say which of rules.d's rules data.txt overrides.
  std::vector<RuleStatus> status;
  ASSERT_TRUE(ReadStatus(&status));
  std::vector<std::string> seen;
  for (const RuleStatus& r : status)
    seen.push_back(r.path + " " + r.from + (r.overridden ? " overridden" : "") + (r.pattern ? " pattern" : ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"/opt/app data.txt", "/opt/app rules.d/fleet.txt overridden",
                                            "/opt/fleet rules.d/fleet.txt", "/opt/* rules.d/fleet.txt pattern"}));

  ENTRY e;
  memset(&e, 0, sizeof e);
  strcpy(e.name, "/opt/fleet");
  e.mask = 0x10;
  ASSERT_TRUE(StoreRule(NULL, e, true));
  EXPECT_EQ(Get(Path("data.txt")), "/opt/app|0008\r\n/opt/fleet|0010\r\n");
  EXPECT_EQ(MaskFor("/opt/fleet"), 0x10u);
  ASSERT_TRUE(SaveRules(NULL));
  EXPECT_EQ(Get(Path("data.txt")), "/opt/app|0008\r\n/opt/fleet|0010\r\n");

  // The rule removed from data.txt: rules.d's holds again.
  ASSERT_TRUE(StoreRule(NULL, e, false));
  EXPECT_EQ(MaskFor("/opt/fleet"), 2u);
  EXPECT_EQ(Get(Path("data.txt")), "/opt/app|0008\r\n");

  struct stat after;
  ASSERT_EQ(stat("rules.d/fleet.txt", &after), 0);
  EXPECT_EQ(Get(Path("rules.d/fleet.txt")), fleet);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("rules.d")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"fleet.txt"});
}

// No FIFO or device is ever opened to read, directly or through a link; in a
// copy that acts for other users no link is followed at all. Each is told
// once, and the other files are read.
TEST_F(RulesDir, RefusesWhatIsNoRegularFileAndTellsItOnce) {
  Put("rules.d/good.txt", "/opt/good|0001\r\n");
  Put(Path("target"), "/opt/linked|0002\r\n");
  ASSERT_EQ(mkfifo("rules.d/fifo.txt", 0644), 0);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink(Path("fifo").c_str(), "rules.d/to-fifo.txt"), 0);
  ASSERT_EQ(symlink("/dev/zero", "rules.d/to-zero.txt"), 0);
  ASSERT_EQ(symlink(Path("target").c_str(), "rules.d/to-file.txt"), 0);
  std::string told = Told(true);
  for (const char* name : {"fifo.txt", "to-fifo.txt", "to-zero.txt"})
    EXPECT_NE(told.find(std::string("rules.d/") + name + " are not read: it is"), std::string::npos)
        << name << " in: " << told;
  const bool forOthers = ActsForOtherUsers() != FALSE;
  EXPECT_EQ(told.find("rules.d/to-file.txt are not read: it is a link") != std::string::npos, forOthers) << told;
  std::vector<Held> want = {{"/opt/good", 1, "rules.d/good.txt"}};
  if (!forOthers) want.push_back({"/opt/linked", 2, "rules.d/to-file.txt"});
  EXPECT_EQ(DirHeld(), want);
  // Told once: the next looks say nothing while nothing changed.
  EXPECT_EQ(Told(false), "");
  EXPECT_EQ(Told(false), "");
  EXPECT_EQ(DirHeld(), want);
}

// A rules.d that is no folder holds no rules, and is told once.
TEST_F(RulesDir, AFolderThatIsNoFolderIsTold) {
  ASSERT_EQ(rmdir("rules.d"), 0);
  Put(Path("rules.d"), "/opt/x|0001\r\n");
  std::string told = Told(true);
  EXPECT_NE(told.find("rules.d are not read: it is not a folder"), std::string::npos) << told;
  EXPECT_TRUE(DirHeld().empty());
  EXPECT_EQ(Told(false), "");
  ASSERT_EQ(unlink("rules.d"), 0);
  EXPECT_EQ(Told(false), "");
}

// A copy that acts for every user trusts no file that another user may
// change: neither a file of rules.d nor the folder itself.
TEST_F(RulesDir, ACopyForEveryUserRefusesWhatAnotherUserMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to another user";
  ASSERT_TRUE(ActsForOtherUsers());
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* why;  // "" when read
  };
  const Case cases[] = {
      {"root's, 0644", 0, 0, 0644, ""},
      {"root's, group root may write", 0, 0, 0664, ""},
      {"root's, others may write", 0, 0, 0646, "another user may write it (owner root 0, group root 0, mode 646)"},
      {"root's, group nogroup may write", 0, 65534, 0664, "another user may write it (owner root 0, group nogroup"},
      {"nobody's", 65534, 0, 0644, "another user may write it (owner nobody 65534"},
  };
  for (const Case& c : cases) {
    Put("rules.d/fleet.txt", "/opt/fleet|0001\r\n");
    ASSERT_EQ(chown("rules.d/fleet.txt", c.owner, c.group), 0);
    ASSERT_EQ(chmod("rules.d/fleet.txt", c.mode), 0);
    std::string told = Told(true);
    if (*c.why) {
      EXPECT_NE(told.find(std::string("rules.d/fleet.txt are not read: ") + c.why), std::string::npos)
          << c.name << ": " << told;
      EXPECT_TRUE(DirHeld().empty()) << c.name;
    } else {
      EXPECT_EQ(told, "") << c.name;
      EXPECT_EQ(DirHeld().size(), 1u) << c.name;
    }
  }
  // The folder: whoever may write it may put any file there.
  ASSERT_EQ(chown("rules.d/fleet.txt", 0, 0), 0);
  ASSERT_EQ(chmod("rules.d/fleet.txt", 0644), 0);
  ASSERT_EQ(chmod("rules.d", 0777), 0);
  std::string told = Told(true);
  EXPECT_NE(told.find("rules.d are not read: another user may write it"), std::string::npos) << told;
  EXPECT_TRUE(DirHeld().empty());
  ASSERT_EQ(chmod("rules.d", 0755), 0);
  EXPECT_EQ(Told(false), "");
  EXPECT_EQ(DirHeld().size(), 1u);
}

}  // namespace
