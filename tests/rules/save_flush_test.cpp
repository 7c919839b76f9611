// The rules file's save as the disk sees it: linked with the system's flush
// and rename calls wrapped (-Wl,--wrap), so that their order and what each
// one named are on record. After a power loss the file must be either the
// old one or the new one whole: the new bytes reach the disk before the
// rename puts them under the name, and the rename itself only once its
// folder is flushed.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "rules/mydata.h"
#include "tests/rules/records.h"
#include "tests/support/linux/open_files.h"
#include "tests/support/scratch.h"

namespace {

struct Call {
  std::string what;  // "flush", "rename"
  std::string name;  // what was flushed, or where the rename put it
  std::string from;  // the rename's source
  long long size;    // bytes in the flushed file at the flush, -1 for a folder
};
std::vector<Call> calls;
bool recording = false;

std::string FdPath(int fd) {
  std::string path = qvtest::OpenFilePath(fd);
  return path.empty() ? "?" : path;
}

void NoteFlush(int fd) {
  if (!recording) return;
  struct stat st;
  long long size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
  calls.push_back({"flush", FdPath(fd), "", size});
}

std::string Absolute(int dirfd, const char* name) {
  if (name[0] == '/') return name;
  std::string base;
  if (dirfd == AT_FDCWD) {
    char cwd[PATH_MAX];
    base = getcwd(cwd, sizeof cwd) ? cwd : "?";
  } else {
    base = FdPath(dirfd);
  }
  return base + "/" + name;
}

void NoteRename(int fromDir, const char* from, int toDir, const char* to) {
  if (recording) calls.push_back({"rename", Absolute(toDir, to), Absolute(fromDir, from), 0});
}

}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat(int fromDir, const char* from, int toDir, const char* to);

int __wrap_fsync(int fd) {
  NoteFlush(fd);
  return __real_fsync(fd);
}
int __wrap_fdatasync(int fd) {
  NoteFlush(fd);
  return __real_fdatasync(fd);
}
int __wrap_rename(const char* from, const char* to) {
  NoteRename(AT_FDCWD, from, AT_FDCWD, to);
  return __real_rename(from, to);
}
int __wrap_renameat(int fromDir, const char* from, int toDir, const char* to) {
  NoteRename(fromDir, from, toDir, to);
  return __real_renameat(fromDir, from, toDir, to);
}
}

namespace {

class SaveFlush : public qvtest::EnteredScratch {
 protected:
  void SetUp() override {
    EnteredScratch::SetUp();
    if (HasFatalFailure()) return;
    char buf[PATH_MAX];
    ASSERT_NE(nullptr, realpath(dir_.c_str(), buf));
    real_ = buf;
  }
  void TearDown() override {
    recording = false;
    EnteredScratch::TearDown();
  }
  std::string real_;
};

// As the program saves: "data.txt" in the working folder, over the file of
// the last save.
TEST_F(SaveFlush, NewBytesReachTheDiskBeforeTheRenameAndTheFolderAfterIt) {
  Put(Path("data.txt"), "/old|0001\r\n");
  MYDATA m;
  AddRule(m, "/usr/bin/a", 0x3);
  AddRule(m, "/opt/b c/d", 0x10);
  const std::string bytes = "/usr/bin/a|0003\r\n/opt/b c/d|0010\r\n";
  calls.clear();
  recording = true;
  ASSERT_NE(0, m.Save("data.txt"));
  recording = false;
  ASSERT_EQ(bytes, Get(Path("data.txt")));

  std::string seen;
  for (const Call& c : calls) seen += "\n  " + c.what + " " + (c.from.empty() ? "" : c.from + " -> ") + c.name;
  const std::string target = real_ + "/data.txt";
  size_t renamed = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].what == "rename" && calls[i].name == target) renamed = i;
  ASSERT_LT(renamed, calls.size()) << "no rename over data.txt among:" << seen;
  const std::string temporary = calls[renamed].from;
  EXPECT_NE(target, temporary);

  bool dataFlushed = false, folderFlushed = false;
  for (size_t i = 0; i < renamed; ++i)
    if (calls[i].what == "flush" && calls[i].name == temporary) {
      EXPECT_EQ(static_cast<long long>(bytes.size()), calls[i].size) << "flushed before all was written";
      dataFlushed = true;
    }
  for (size_t i = renamed + 1; i < calls.size(); ++i)
    if (calls[i].what == "flush" && calls[i].name == real_) folderFlushed = true;
  EXPECT_TRUE(dataFlushed) << "the new bytes were not flushed before the rename:" << seen;
  EXPECT_TRUE(folderFlushed) << "the folder was not flushed after the rename:" << seen;
}

}  // namespace
