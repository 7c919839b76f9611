// The layer's ties to other processes and to the session, in-process on the
// offscreen platform: broadcasts from a real second process, and signals
// turned into the end of the session.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/processes.h"
#include "platform/win.h"
#include "tests/qt/dialog_fixture.h"
#include "tests/support/tempdir.h"

namespace {

using namespace qvtest;

std::vector<Msg> Seen(const DialogRun& r, UINT msg) {
  std::vector<Msg> out;
  for (const Msg& m : r.log)
    if (m.msg == msg) out.push_back(m);
  return out;
}

int Poster(const char* name, int wp) {
  std::string cmd = std::string(QV_POSTER) + " " + name + " " + std::to_string(wp);
  int status = system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Broadcast, RegisteredMessagesReachTheWindowsOfOtherProcesses) {
  std::string runtime = qvtest::MakeTempDir("qv-broadcast-");
  ASSERT_FALSE(runtime.empty());
  ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  UINT mine = RegisterWindowMessageA("Quorvane-Broadcast-Test");
  ASSERT_GE(mine, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("quorvane-broadcast-TEST"), mine) << "names compare without case";
  EXPECT_NE(RegisterWindowMessageA("Quorvane-Other"), mine);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);

  // A socket whose process went: taken away by the next broadcast.
  std::string stale = runtime + "/qv/win-999999999";
  DialogRun r;
  r.body = [&](HWND) {
    int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    strcpy(a.sun_path, stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    close(fd);

    EXPECT_EQ(Poster("QUORVANE-broadcast-test", 7), 0);
    EXPECT_EQ(Poster("Quorvane-Unknown", 8), 0);
    EXPECT_TRUE(WaitFor([&] { return !Seen(r, mine).empty(); })) << "the other process's message never came";
    // Whatever else arrives comes within this time too.
    WaitFor([] { return false; }, 300);
    std::vector<Msg> got = Seen(r, mine);
    ASSERT_EQ(got.size(), 1u) << "one message, and none for a name this process never registered";
    EXPECT_EQ(got[0].wp, 7u);
    struct stat st;
    EXPECT_NE(lstat(stale.c_str(), &st), 0) << "the stale socket is still there";
    // This process's own broadcast reaches its own windows too.
    EXPECT_TRUE(PostMessageA(HWND_BROADCAST, mine, 9, 0));
    EXPECT_TRUE(WaitFor([&] { return Seen(r, mine).size() == 2; }));
  };
  RunDialog(r);
  unsetenv("XDG_RUNTIME_DIR");
  qvtest::RemoveTree(runtime);
  ASSERT_FALSE(std::filesystem::exists(runtime));
}

struct SignalCase {
  const char* name;
  int sig;
  LPARAM why;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SessionEnd : public ::testing::TestWithParam<SignalCase> {};

// A signal reaches each top-level window as a query and then the end of
// the session, from the application's loop, not from the handler.
TEST_P(SessionEnd, SignalBecomesTheEndOfTheSession) {
  qv::CatchSessionEnd();
  DialogRun r;
  r.body = [&](HWND) {
    ASSERT_EQ(raise(GetParam().sig), 0);
    EXPECT_TRUE(Seen(r, WM_ENDSESSION).empty()) << "delivered inside the signal handler";
    EXPECT_TRUE(WaitFor([&] { return !Seen(r, WM_ENDSESSION).empty(); }));
  };
  RunDialog(r);
  std::vector<Msg> order;
  for (const Msg& m : r.log)
    if (m.msg == WM_QUERYENDSESSION || m.msg == WM_ENDSESSION) order.push_back(m);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].msg, (UINT)WM_QUERYENDSESSION);
  EXPECT_EQ(order[0].lp, GetParam().why);
  EXPECT_EQ(order[1].msg, (UINT)WM_ENDSESSION);
  EXPECT_EQ(order[1].wp, (WPARAM)TRUE);
  EXPECT_EQ(order[1].lp, GetParam().why);
}

// A program that goes on after the end of its session is ended by the next
// signal, as it would have been without the layer's handler.
TEST(SessionEndDeathTest, SignalAfterTheWindowsWereToldEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qv::CatchSessionEnd();
        DialogRun r;
        r.body = [&](HWND) {
          raise(SIGTERM);
          WaitFor([&] { return !Seen(r, WM_ENDSESSION).empty(); });
          raise(SIGTERM);
          WaitFor([] { return false; }, 3000);
        };
        RunDialog(r);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEnd,
                         ::testing::Values(SignalCase{"Term", SIGTERM, (LPARAM)ENDSESSION_CLOSEAPP},
                                           SignalCase{"Int", SIGINT, (LPARAM)ENDSESSION_CLOSEAPP},
                                           SignalCase{"Hup", SIGHUP, (LPARAM)ENDSESSION_LOGOFF}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
