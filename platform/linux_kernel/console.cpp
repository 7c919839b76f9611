// Console control events on Linux: SIGINT is Ctrl+C, SIGHUP the closing of
// the terminal, SIGTERM the end that a shutdown or a service manager asks
// for. As on Windows, the handlers run on a thread of their own, the last
// added first, until one returns TRUE; an event that none takes, and any
// but Ctrl+C once its handler has returned, ends the process as the signal
// would have. The signal handler only writes the number into a pipe.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win.h"

namespace {

std::mutex lock;
std::vector<PHANDLER_ROUTINE> handlers;
int pipeEnds[2] = {-1, -1};

void OnSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (write(pipeEnds[1], &b, 1) < 0) {
    // Full: enough signals wait already.
  }
  errno = saved;
}

DWORD EventOf(int sig) {
  switch (sig) {
    case SIGINT:
      return CTRL_C_EVENT;
    case SIGHUP:
      return CTRL_CLOSE_EVENT;
    default:
      return CTRL_SHUTDOWN_EVENT;
  }
}

void Dispatch() {
  for (;;) {
    unsigned char b;
    ssize_t n = read(pipeEnds[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    std::vector<PHANDLER_ROUTINE> now;
    {
      std::lock_guard<std::mutex> hold(lock);
      now.assign(handlers.rbegin(), handlers.rend());
    }
    DWORD event = EventOf(b);
    bool taken = false;
    for (PHANDLER_ROUTINE h : now)
      if (h(event)) {
        taken = true;
        break;
      }
    if (taken && event == CTRL_C_EVENT) continue;
    signal(b, SIG_DFL);
    raise(b);
  }
}

bool Start() {
  if (pipeEnds[0] >= 0) return true;
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    pipeEnds[0] = pipeEnds[1] = -1;
    return false;
  }
  // The signal handler must never block; the reader waits.
  fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
  try {
    std::thread(Dispatch).detach();
  } catch (...) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
    return false;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  return true;
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) {  // ignoring Ctrl+C is not offered
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(lock);
  if (!add) {
    auto it = std::find(handlers.rbegin(), handlers.rend(), handler);
    if (it == handlers.rend()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    handlers.erase(std::next(it).base());
    return TRUE;
  }
  if (!Start()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  handlers.push_back(handler);
  return TRUE;
}

// SIGTERM, the end a shutdown asks for, reaches the handlers already.
BOOL ForwardSessionEnd(PHANDLER_ROUTINE handler) {
  if (handler) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
