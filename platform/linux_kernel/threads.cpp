// Threads and events. A thread object is signalled once its routine has
// returned; waiting on it to the end joins the std::thread, so the thread is
// reaped as the program expects of a thread it waited for.
#include <errno.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux_kernel/errors.h"
#include "platform/linux_kernel/handles.h"
#include "platform/win.h"

namespace qv {
namespace {

// Waits on cv until ready() or ms pass; true when ready.
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, DWORD ms, Ready ready) {
  if (ms == INFINITE) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

class EventObject : public KernelObject {
 public:
  EventObject(bool manual, bool initial) : manual_(manual), signalled_(initial) {}
  ~EventObject() override {
    if (fd_ >= 0) close(fd_);
  }
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> lock(lock_);
    if (!WaitFor(cv_, lock, ms, [this] { return signalled_; })) return WAIT_TIMEOUT;
    if (!manual_) Change(false);
    return WAIT_OBJECT_0;
  }
  void Set(bool on) {
    std::lock_guard<std::mutex> g(lock_);
    Change(on);
    if (on) {
      if (manual_) cv_.notify_all();
      else cv_.notify_one();
    }
  }
  // Made on first asking, so that the events nobody polls cost no descriptor.
  int SignalFd() override {
    std::lock_guard<std::mutex> g(lock_);
    if (fd_ < 0) fd_ = eventfd(signalled_ ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd_;
  }

 private:
  // The descriptor holds 1 while signalled, 0 otherwise.
  void Change(bool on) {
    if (fd_ >= 0 && on != signalled_) {
      uint64_t value = 1;
      ssize_t done = on ? write(fd_, &value, sizeof value) : read(fd_, &value, sizeof value);
      (void)done;  // an eventfd of a count that cannot overflow takes both
    }
    signalled_ = on;
  }
  std::mutex lock_;
  std::condition_variable cv_;
  const bool manual_;
  bool signalled_;
  int fd_ = -1;
};

struct ThreadState {
  std::mutex lock;
  std::condition_variable cv;
  bool started = false;
  bool ended = false;
  pid_t tid = 0;
  DWORD exitCode = 0;
};

class ThreadObject : public KernelObject {
 public:
  explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
  ~ThreadObject() override {
    // The last handle went before anyone waited: the thread runs on alone.
    if (thread_.joinable()) thread_.detach();
  }
  void Start(LPTHREAD_START_ROUTINE start, LPVOID param) {
    std::shared_ptr<ThreadState> state = state_;
    thread_ = std::thread([state, start, param] {
      {
        std::lock_guard<std::mutex> g(state->lock);
        state->tid = static_cast<pid_t>(syscall(SYS_gettid));
        state->started = true;
      }
      state->cv.notify_all();
      DWORD code = start(param);
      std::lock_guard<std::mutex> g(state->lock);
      state->exitCode = code;
      state->ended = true;
      state->cv.notify_all();
    });
  }
  pid_t WaitStarted() {
    std::unique_lock<std::mutex> lock(state_->lock);
    state_->cv.wait(lock, [this] { return state_->started; });
    return state_->tid;
  }
  DWORD Wait(DWORD ms) override {
    {
      std::unique_lock<std::mutex> lock(state_->lock);
      if (!WaitFor(state_->cv, lock, ms, [this] { return state_->ended; })) return WAIT_TIMEOUT;
    }
    std::lock_guard<std::mutex> g(joinLock_);
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id()) return WAIT_OBJECT_0;
      thread_.join();
    }
    return WAIT_OBJECT_0;
  }

 private:
  std::shared_ptr<ThreadState> state_;
  std::mutex joinLock_;
  std::thread thread_;
};

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD, LPDWORD id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>(std::make_shared<ThreadState>());
  HANDLE h = InsertHandle(object);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    object->Start(start, param);
  } catch (const std::system_error& e) {
    RemoveHandle(h);
    // Whatever kept the thread from starting, the caller is told of memory.
    SetLastErrorFromErrno(e.code().value(), {}, ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pid_t tid = object->WaitStarted();
  if (id) *id = static_cast<DWORD>(tid);
  return h;
}

void Sleep(DWORD ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  if (ms == INFINITE) {
    for (;;) pause();
  }
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  HANDLE h = InsertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

static BOOL SetEventState(HANDLE event, bool on) {
  std::shared_ptr<EventObject> object = ObjectOf<EventObject>(event);
  if (!object) return FALSE;
  object->Set(on);
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }
