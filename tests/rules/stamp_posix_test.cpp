// Changes that keep what a coarse check would compare: a replace by rename
// with the same size and times, an edit in place within the same second.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/win.h"
#include "rules/stamp.h"
#include "tests/support/scratch.h"

namespace {

class StampTimes : public qvtest::Scratch {
 protected:
  static void SetTimes(const std::string& p, long nsec) {
    struct timespec t[2] = {{1700000000, nsec}, {1700000000, nsec}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, p.c_str(), t, 0)) << p;
  }
};

TEST_F(StampTimes, SameSizeAndTimeAnotherFile) {
  std::string p = Path("data.txt"), o = Path("data.txt.new");
  Put(p, "c:\\a.exe|0003\r\n");
  SetTimes(p, 500);
  FileStamp before = StampOf(p.c_str());
  Put(o, "c:\\b.exe|0003\r\n");
  SetTimes(o, 500);
  ASSERT_EQ(0, rename(o.c_str(), p.c_str()));
  FileStamp after = StampOf(p.c_str());
  EXPECT_EQ(before.sizeLow, after.sizeLow);
  EXPECT_EQ(before.written.dwLowDateTime, after.written.dwLowDateTime);
  EXPECT_FALSE(SameStamp(before, after));
}

TEST_F(StampTimes, EditInPlaceWithinTheSameSecond) {
  std::string p = Path("data.txt");
  Put(p, "c:\\a.exe|0003\r\n");
  SetTimes(p, 100);
  FileStamp before = StampOf(p.c_str());
  Put(p, "c:\\b.exe|0003\r\n");
  SetTimes(p, 200);  // 100 ns later: the smallest step a FILETIME holds
  EXPECT_FALSE(SameStamp(before, StampOf(p.c_str())));
  SetTimes(p, 100);  // the very time again: nothing left to tell them apart
  EXPECT_TRUE(SameStamp(before, StampOf(p.c_str())));
}

}  // namespace
