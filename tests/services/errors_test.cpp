// The message that tells the user that the rules file failed them: the real
// box of the layer (offscreen) and the line on standard error.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "tests/support/tempdir.h"
#include "services/errors.h"

namespace {

struct Seen {
  int boxes = 0;
  HWND owner = nullptr;
  std::string text, caption;
  UINT type = 0;
};

int Answer(const QvMessageBoxSeen* box, void* context) {
  auto* s = static_cast<Seen*>(context);
  ++s->boxes;
  s->owner = box->owner;
  s->text = box->text;
  s->caption = box->caption;
  s->type = box->type;
  return IDOK;
}

TEST(RulesError, NamesTheFullPathAndTheReasonInABoxAndOnStderr) {
  std::string dir = qvtest::MakeTempDir("qv-errors-");
  ASSERT_FALSE(dir.empty());
  char saved[4096];
  ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
  ASSERT_EQ(0, chdir(dir.c_str()));
  ASSERT_EQ(0, mkdir("folder.txt", 0700));
  ASSERT_EQ(0, symlink("folder.txt", "link.txt"));

  struct Case {
    const char* action;
    const char* file;
    DWORD error;
    std::string text;
    std::string line;
  } cases[] = {
      {"Could not save the rules to", "data.txt", ERROR_ACCESS_DENIED,
       "Could not save the rules to " + dir + "/data.txt: Permission denied.", ""},
      {"Could not read the rules in", "/srv/rules/data.txt", ERROR_SHARING_VIOLATION,
       "Could not read the rules in /srv/rules/data.txt: The file is in use by another process.", ""},
      {"Could not save the rules to", "data.txt", ERROR_DISK_FULL,
       "Could not save the rules to " + dir + "/data.txt: No space left on the device.", ""},
      {"Could not save the rules to", "data.txt", 0x7654321,
       "Could not save the rules to " + dir + "/data.txt: error 124076833.", ""},
      // The line on stderr stays one line whatever the name holds.
      {"Could not save the rules to", "two\nlines.txt", ERROR_ACCESS_DENIED,
       "Could not save the rules to " + dir + "/two\nlines.txt: Permission denied.",
       "Could not save the rules to " + dir + "/two?lines.txt: Permission denied."},
      // A folder refused as a file is told as a folder, also through a link.
      {"Could not read the rules in", "folder.txt", ERROR_ACCESS_DENIED,
       "Could not read the rules in " + dir + "/folder.txt: It is a folder, not a file.", ""},
      {"Could not read the rules in", "link.txt", ERROR_ACCESS_DENIED,
       "Could not read the rules in " + dir + "/link.txt: It is a folder, not a file.", ""},
  };
  for (const Case& c : cases) {
    Seen seen;
    QvAnswerMessageBoxes(Answer, &seen);
    ::testing::internal::CaptureStderr();
    ShowRulesError(nullptr, c.action, c.file, c.error);
    std::string err = ::testing::internal::GetCapturedStderr();
    QvAnswerMessageBoxes(nullptr, nullptr);
    EXPECT_EQ(1, seen.boxes) << c.text;
    EXPECT_EQ(c.text, seen.text);
    EXPECT_EQ("Quorvane", seen.caption);
    EXPECT_EQ((UINT)(MB_OK | MB_ICONERROR), seen.type);
    // The offscreen platform may add lines of its own after the box.
    EXPECT_EQ("quorvane: " + (c.line.empty() ? c.text : c.line) + "\n", err.substr(0, err.find('\n') + 1));
  }
  ASSERT_EQ(0, chdir(saved));
  unlink((dir + "/link.txt").c_str());
  rmdir((dir + "/folder.txt").c_str());
  rmdir(dir.c_str());
}

}  // namespace
