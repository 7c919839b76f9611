// Telling a changed rules file from the one last seen, by its stamp alone, on
// every build: edits in place, replaces by rename, removal, our own save.
#include <string.h>

#include <string>

#include "platform/win.h"
#include "rules/mydata.h"
#include "rules/stamp.h"
#include "tests/support/scratch.h"

namespace {

class Stamps : public qvtest::Scratch {};

TEST_F(Stamps, ChangesOfTheFileAreSeenAndNothingElse) {
  std::string p = Path("data.txt");
  std::string other = Path("other.txt");
  struct Case {
    const char* name;
    void (*change)(const std::string& p, const std::string& other);
    bool same;
  } cases[] = {
      {"untouched", [](const std::string&, const std::string&) {}, true},
      {"read", [](const std::string& p, const std::string&) { Get(p); }, true},
      {"another file of the folder written", [](const std::string&, const std::string& o) { Put(o, "x"); }, true},
      {"grown in place", [](const std::string& p, const std::string&) { Put(p, "c:\\a.exe|0003\r\nc:\\b.exe|1\r\n"); },
       false},
      // The same bytes again, as a tool that saves by rename writes them.
      {"replaced by rename",
       [](const std::string& p, const std::string& o) {
         Put(o, Get(p));
         ASSERT_TRUE(MoveFileExA(o.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING));
       },
       false},
      {"removed", [](const std::string& p, const std::string&) { ASSERT_TRUE(DeleteFileA(p.c_str())); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(p, "c:\\a.exe|0003\r\n");
    FileStamp before = StampOf(p.c_str());
    ASSERT_EQ(FileStamp::kPresent, before.kind);
    c.change(p, other);
    EXPECT_EQ(c.same, SameStamp(before, StampOf(p.c_str())));
  }
}

TEST_F(Stamps, MissingAndUnknown) {
  FileStamp missing = StampOf(Path("data.txt").c_str());
  EXPECT_EQ(FileStamp::kMissing, missing.kind);
  EXPECT_TRUE(SameStamp(missing, StampOf(Path("data.txt").c_str())));
  EXPECT_EQ(FileStamp::kMissing, StampOf(Path("no folder/data.txt").c_str()).kind);
  // A folder in the file's place is not a file that can be compared.
  ASSERT_TRUE(std::filesystem::create_directory(Path("folder")));
  FileStamp folder = StampOf(Path("folder").c_str());
  EXPECT_EQ(FileStamp::kUnknown, folder.kind);
  EXPECT_FALSE(SameStamp(folder, folder));
  Put(Path("data.txt"), "");
  EXPECT_FALSE(SameStamp(missing, StampOf(Path("data.txt").c_str())));
}

// Someone who holds the file with no sharing at all does not hide it.
TEST_F(Stamps, TakenBesideAHolderWithoutSharing) {
  std::string p = Path("data.txt");
  Put(p, "c:\\a.exe|0003\r\n");
  HANDLE held = CreateFileA(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  FileStamp s = StampOf(p.c_str());
  EXPECT_EQ(FileStamp::kPresent, s.kind);
  CloseHandle(held);
  EXPECT_TRUE(SameStamp(s, StampOf(p.c_str())));
}

// Our own save hands back the stamp of what it wrote: the file then on disk.
TEST_F(Stamps, SaveReportsTheFileItWrote) {
  std::string p = Path("data.txt");
  Put(p, "c:\\old.exe|1\r\n");
  FileStamp old = StampOf(p.c_str());
  MYDATA m;
  ENTRY e;
  memset(&e, 0, sizeof e);
  strcpy(e.name, "c:\\new.exe");
  e.mask = 2;
  m.Add(&e, sizeof e);
  FileStamp wrote;
  ASSERT_TRUE(m.Save(p.c_str(), &wrote));
  EXPECT_EQ(FileStamp::kPresent, wrote.kind);
  EXPECT_TRUE(SameStamp(wrote, StampOf(p.c_str())));
  EXPECT_FALSE(SameStamp(wrote, old));
  // A save that fails says so of its stamp too.
  ASSERT_TRUE(std::filesystem::create_directory(Path("folder")));
  EXPECT_FALSE(m.Save(Path("folder").c_str(), &wrote));
  EXPECT_EQ(FileStamp::kUnknown, wrote.kind);
}

}  // namespace
