// Console control events from real signals: which handler sees which event,
// on which thread, and when the process ends as the signal would end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/win.h"

namespace {

std::atomic<int> calls{0};
std::atomic<DWORD> lastEvent{0xFFFF};
std::atomic<std::thread::id> lastThread;
std::atomic<int> order{0};
std::atomic<int> firstSeen{0}, secondSeen{0};

BOOL WINAPI Takes(DWORD event) {
  lastEvent = event;
  lastThread = std::this_thread::get_id();
  firstSeen = ++order;
  calls++;
  return TRUE;
}
BOOL WINAPI PassesOn(DWORD) {
  secondSeen = ++order;
  return FALSE;
}

bool WaitFor(int n) {
  // A minute against a hang only: a loaded machine may take seconds.
  for (int i = 0; i < 6000 && calls.load() < n; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return calls.load() >= n;
}

TEST(ConsoleControl, CtrlCReachesTheHandlersLastAddedFirstOnAThreadOfTheirOwn) {
  ASSERT_TRUE(SetConsoleCtrlHandler(Takes, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(PassesOn, TRUE));
  calls = 0;
  order = 0;
  raise(SIGINT);
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ((DWORD)CTRL_C_EVENT, lastEvent.load());
  EXPECT_NE(std::this_thread::get_id(), lastThread.load());
  EXPECT_EQ(1, secondSeen.load());  // the last added asked first, and passed on
  EXPECT_EQ(2, firstSeen.load());
  // Taken: the process goes on, and takes the next one too.
  raise(SIGINT);
  EXPECT_TRUE(WaitFor(2));

  EXPECT_TRUE(SetConsoleCtrlHandler(PassesOn, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(PassesOn, FALSE));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
  EXPECT_TRUE(SetConsoleCtrlHandler(Takes, FALSE));
}

BOOL WINAPI Refuses(DWORD) { return FALSE; }

// In a child: with the handler installed, the signal ends the process as the
// signal itself would, once the handler has had its say.
void EndsAsTheSignal(PHANDLER_ROUTINE handler, int signal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetConsoleCtrlHandler(handler, TRUE);
        raise(signal);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        _exit(0);
      },
      testing::KilledBySignal(signal), "")
      << strsignal(signal);
}

TEST(ConsoleControlDeathTest, AnEventNoHandlerTakesEndsTheProcessAsTheSignalWould) { EndsAsTheSignal(Refuses, SIGINT); }

TEST(ConsoleControlDeathTest, SigtermIsShutdownAndEndsTheProcessOnceTheHandlerReturns) {
  EndsAsTheSignal(Takes, SIGTERM);
  // SIGHUP, a closed terminal, is the console's closing: the same ending.
  EndsAsTheSignal(Takes, SIGHUP);
}

}  // namespace
