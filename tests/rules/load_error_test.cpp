// A rules file whose read fails part way, linked with read(2) wrapped
// (-Wl,--wrap=read): no disk here can be made to fail on cue. What was read
// before the failure is no whole list, and a save would drop the rest.
#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/win.h"
#include "rules/mydata.h"
#include "tests/support/linux/open_files.h"
#include "tests/support/scratch.h"

namespace {

std::string failing;  // reads of this file fail once past its first bytes

}  // namespace

extern "C" ssize_t __real_read(int fd, void* buf, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* buf, size_t count) {
  if (!failing.empty() && lseek(fd, 0, SEEK_CUR) > 0 && qvtest::OpenFilePath(fd) == failing) {
    errno = EIO;
    return -1;
  }
  return __real_read(fd, buf, count);
}

namespace {

using RulesFileReadError = qvtest::Scratch;

TEST_F(RulesFileReadError, FailedReadPartWayFailsTheLoad) {
  std::string text;
  for (int i = 0; text.size() < 300 * 1024; ++i) text += "/opt/app" + std::to_string(i) + "|0003\r\n";
  const std::string p = Path("data.txt");
  Put(p, text);
  MYDATA whole;
  ASSERT_NE(0, whole.Load(p.c_str()));
  ASSERT_GT(whole.GetCount(), 10000);

  failing = p;
  MYDATA m;
  const int loaded = m.Load(p.c_str());
  const DWORD err = GetLastError();
  failing.clear();
  EXPECT_EQ(0, loaded);
  EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), err);
}

}  // namespace
