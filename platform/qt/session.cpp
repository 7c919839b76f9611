// The end of the session on Linux. SIGTERM, SIGINT and SIGHUP are what a
// logout, a shutdown or a closed terminal send; each reaches the top-level
// windows as Windows' end of a session does: WM_QUERYENDSESSION, then
// WM_ENDSESSION with TRUE. The handler only writes the signal's number into
// a pipe, which the application's loop reads.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <vector>

#include "platform/qt/processes.h"

namespace qv {
namespace {

int pipeEnds[2] = {-1, -1};
std::vector<HWND> told;  // windows told of the end already

void OnSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (write(pipeEnds[1], &b, 1) < 0) {
    // Full: enough signals wait already.
  }
  errno = saved;
}

BOOL CALLBACK Collect(HWND h, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
  return TRUE;
}

// A signal with no window to tell, or with every window told already while
// the program still runs, ends the process as it would have unhandled.
void Deliver(int sig) {
  std::vector<HWND> tops, fresh;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
  for (HWND h : tops)
    if (std::find(told.begin(), told.end(), h) == told.end()) fresh.push_back(h);
  if (fresh.empty()) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  told.insert(told.end(), fresh.begin(), fresh.end());
  // SIGHUP: the terminal or the login is gone; the others ask this program
  // to close, as the system's restart manager does on Windows.
  LPARAM why = sig == SIGHUP ? ENDSESSION_LOGOFF : ENDSESSION_CLOSEAPP;
  // A signal cannot be refused: the answer to the query is not looked at.
  for (HWND h : fresh) SendMessageA(h, WM_QUERYENDSESSION, 0, why);
  for (HWND h : fresh) SendMessageA(h, WM_ENDSESSION, TRUE, why);
}

}  // namespace

void CatchSessionEnd() {
  if (pipeEnds[0] >= 0) return;
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void WatchSessionEnd() {
  static bool watching = false;
  if (watching || pipeEnds[0] < 0 || !qApp) return;
  watching = true;
  auto* n = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, qApp);
  QObject::connect(n, &QSocketNotifier::activated, n, [] {
    unsigned char b;
    while (read(pipeEnds[0], &b, 1) == 1) Deliver(b);
  });
}

}  // namespace qv
