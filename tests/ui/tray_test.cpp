// TrayMessage's record, caught where it is handed to the shell.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <string>

#include "platform/win.h"
#include "ui/globals.h"
#include "ui/tray.h"

namespace {
NOTIFYICONDATAA last;
DWORD lastMsg;
int calls;
BOOL answer = TRUE;
}  // namespace

BOOL Shell_NotifyIconA(DWORD msg, PNOTIFYICONDATAA data) {
  lastMsg = msg;
  memcpy(&last, data, sizeof last);
  calls++;
  return answer;
}

namespace {

struct TipCase {
  const char* name;
  const char* tip;
  std::string shown;
};

void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class Tip : public ::testing::TestWithParam<TipCase> {};

TEST_P(Tip, ShowsTheTipLessItsLastCharacter) {
  memset(&last, 0x5a, sizeof last);
  HWND wnd = reinterpret_cast<HWND>(0x1234);
  HICON ic = reinterpret_cast<HICON>(0x88);
  EXPECT_TRUE(TrayMessage(wnd, NIM_ADD, 1, ic, GetParam().tip));
  EXPECT_EQ(lastMsg, (DWORD)NIM_ADD);
  EXPECT_EQ(last.cbSize, (DWORD)NOTIFYICONDATAA_V1_SIZE);
  EXPECT_EQ(last.hWnd, wnd);
  EXPECT_EQ(last.uID, 1u);
  EXPECT_EQ(last.uFlags, 7u);
  EXPECT_EQ(last.uCallbackMessage, 1025u);
  EXPECT_EQ(last.hIcon, ic);
  ASSERT_NE(memchr(last.szTip, 0, sizeof last.szTip), nullptr) << "the tip ends inside its field";
  EXPECT_EQ(std::string(last.szTip), GetParam().shown);
}

const std::string k100(100, 'q');

INSTANTIATE_TEST_SUITE_P(Cases, Tip,
                         ::testing::Values(TipCase{"Program", "Quorvane ", "Quorvane"}, TipCase{"Null", nullptr, ""},
                                           TipCase{"Empty", "", ""}, TipCase{"OneCharacter", "Q", ""},
                                           TipCase{"SixtyFour",
                                                   "0123456789012345678901234567890123456789012345678901234567890123",
                                                   "012345678901234567890123456789012345678901234567890123456789012"},
                                           TipCase{"Longer", k100.c_str(), std::string(63, 'q')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrayMessage, RemovalUsesTheSameRecordAndReturnsTheShellsAnswer) {
  answer = FALSE;
  int before = calls;
  EXPECT_FALSE(TrayMessage(reinterpret_cast<HWND>(0x10), NIM_DELETE, 1, nullptr, "Quorvane "));
  answer = TRUE;
  EXPECT_EQ(calls, before + 1);
  EXPECT_EQ(lastMsg, (DWORD)NIM_DELETE);
  EXPECT_EQ(last.uFlags, 7u) << "message, icon and tip flags on removal too";
  EXPECT_STREQ(last.szTip, "Quorvane");
}

// The record as the shell reads it: the balloon's fields where Windows has
// them, in the 32-bit and the 64-bit build.
TEST(TrayRecord, HasTheShellsLayout) {
  const bool wide = sizeof(void*) == 8;
  struct Field {
    const char* name;
    size_t at, narrow, wide;
  };
  const Field fields[] = {
      {"szTip", offsetof(NOTIFYICONDATAA, szTip), 24, 40},
      {"dwState", offsetof(NOTIFYICONDATAA, dwState), 152, 168},
      {"szInfo", offsetof(NOTIFYICONDATAA, szInfo), 160, 176},
      {"uTimeout", offsetof(NOTIFYICONDATAA, uTimeout), 416, 432},
      {"szInfoTitle", offsetof(NOTIFYICONDATAA, szInfoTitle), 420, 436},
      {"dwInfoFlags", offsetof(NOTIFYICONDATAA, dwInfoFlags), 484, 500},
      {"V1 size", NOTIFYICONDATAA_V1_SIZE, 88, 104},
      {"V2 size", NOTIFYICONDATAA_V2_SIZE, 488, 504},
  };
  for (const Field& f : fields) EXPECT_EQ(f.at, wide ? f.wide : f.narrow) << f.name;
  EXPECT_EQ(offsetof(NOTIFYICONDATAA, uVersion), offsetof(NOTIFYICONDATAA, uTimeout));
  EXPECT_EQ(NIF_INFO, 0x10);
  EXPECT_EQ(NIIF_WARNING, 2);
}

TEST(TrayBalloon, GoesAsAChangeWithTheLongRecord) {
  memset(&last, 0x5a, sizeof last);
  HWND wnd = reinterpret_cast<HWND>(0x1234);
  const std::string longText(300, 'p');
  EXPECT_TRUE(TrayBalloon(wnd, 1, "Quorvane", longText.c_str(), NIIF_WARNING));
  EXPECT_EQ(lastMsg, (DWORD)NIM_MODIFY);
  EXPECT_EQ(last.cbSize, (DWORD)NOTIFYICONDATAA_V2_SIZE);
  EXPECT_EQ(last.hWnd, wnd);
  EXPECT_EQ(last.uID, 1u);
  EXPECT_EQ(last.uFlags, (UINT)NIF_INFO) << "the icon and its tip stay as they are";
  EXPECT_EQ(last.dwInfoFlags, (DWORD)NIIF_WARNING);
  EXPECT_STREQ(last.szInfoTitle, "Quorvane");
  EXPECT_EQ(std::string(last.szInfo), std::string(255, 'p'));
  answer = FALSE;
  EXPECT_FALSE(TrayBalloon(wnd, 1, "Quorvane", "x", NIIF_INFO)) << "the shell's answer";
  answer = TRUE;
}

TEST(TrayText, SaysWhatWasDone) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {PinnedText(3, 3, "/usr/bin/make", 0x3), "Pinned 3 instances of /usr/bin/make to CPU 0-1"},
      {PinnedText(1, 1, "/a b/c", 0x5), "Pinned 1 instance of /a b/c to CPU 0,2"},
      {PinnedText(1, 3, "/usr/bin/make", 0x1),
       "Pinned 1 of 3 instances of /usr/bin/make to CPU 0; the system refused the others"},
      {PinnedText(0, 0, "/usr/bin/make", 0x2), "No instance of /usr/bin/make runs now; it starts on CPU 1"},
      {FreedText(2, 2, "/usr/bin/make"), "Freed 2 instances of /usr/bin/make"},
      {FreedText(0, 1, "/usr/bin/make"), "Freed 0 of 1 instance of /usr/bin/make; the system refused the others"},
      {FreedText(0, 0, "/x"), "No instance of /x runs now; it starts on every processor"},
      {CountTip(3, 7), "Quorvane: 3 rules, 7 processes"},
      {CountTip(1, 1), "Quorvane: 1 rule, 1 process"},
      {CountTip(0, 0), "Quorvane: 0 rules, 0 processes"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
