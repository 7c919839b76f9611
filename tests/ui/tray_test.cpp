// TrayMessage's record, caught where it is handed to the shell.
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(
    Cases, Tip,
    ::testing::Values(TipCase{"Program", "Quorvane ", "Quorvane"}, TipCase{"Null", nullptr, ""},
                      TipCase{"Empty", "", ""}, TipCase{"OneCharacter", "Q", ""},
                      TipCase{"SixtyFour", "0123456789012345678901234567890123456789012345678901234567890123",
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

}  // namespace
