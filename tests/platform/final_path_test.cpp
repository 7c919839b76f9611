// The path of an open file with every link in it followed, as the kernel
// names a program run from it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/win.h"
#include "tests/support/scratch.h"

namespace {

using FinalPath = qvtest::Scratch;

HANDLE Query(const std::string& name) {
  return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The final path, or "error N".
std::string FinalOf(HANDLE h) {
  char buf[MAX_PATH];
  DWORD n = GetFinalPathNameByHandleA(h, buf, sizeof buf, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return "error " + std::to_string(GetLastError());
  return n < sizeof buf ? std::string(buf, n) : "too long";
}

TEST_F(FinalPath, FollowsEveryLink) {
  char* real = realpath(dir_.c_str(), nullptr);
  ASSERT_NE(nullptr, real);
  std::string root = real;
  free(real);
  ASSERT_EQ(0, mkdir(Path("bin").c_str(), 0700));
  Put(Path("bin/prog-1.2"), "x");
  ASSERT_EQ(0, symlink("prog-1.2", Path("bin/prog").c_str()));
  ASSERT_EQ(0, symlink("bin", Path("usr-bin").c_str()));
  ASSERT_EQ(0, symlink(Path("usr-bin/prog").c_str(), Path("prog").c_str()));
  struct Case {
    const char* opened;
    std::string final;
  } cases[] = {
      {"bin/prog-1.2", root + "/bin/prog-1.2"},
      {"bin/prog", root + "/bin/prog-1.2"},
      {"usr-bin/prog-1.2", root + "/bin/prog-1.2"},
      {"prog", root + "/bin/prog-1.2"},
  };
  for (const Case& c : cases) {
    HANDLE h = Query(Path(c.opened));
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << c.opened;
    EXPECT_EQ(c.final, FinalOf(h)) << c.opened;
    CloseHandle(h);
  }
}

TEST_F(FinalPath, TellsSizeAndRefusesWhatHasNoOneName) {
  Put(Path("file"), "x");
  HANDLE h = Query(Path("file"));
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  std::string whole = FinalOf(h);
  ASSERT_EQ('/', whole[0]) << whole;
  char small[4];
  EXPECT_EQ(whole.size() + 1, GetFinalPathNameByHandleA(h, small, sizeof small, 0)) << "the size needed, with its NUL";

  // Two names of one file, both open: which one was meant cannot be told.
  ASSERT_EQ(0, link(Path("file").c_str(), Path("other").c_str()));
  HANDLE other = Query(Path("other"));
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  EXPECT_EQ("error " + std::to_string(ERROR_NOT_SUPPORTED), FinalOf(h));
  CloseHandle(other);
  EXPECT_EQ(whole, FinalOf(h));

  // Once no name is left there is no path to give.
  ASSERT_EQ(0, unlink(Path("file").c_str()));
  ASSERT_EQ(0, unlink(Path("other").c_str()));
  EXPECT_EQ("error " + std::to_string(ERROR_FILE_NOT_FOUND), FinalOf(h));
  CloseHandle(h);
  EXPECT_EQ("error " + std::to_string(ERROR_INVALID_HANDLE), FinalOf(h));
}

}  // namespace
