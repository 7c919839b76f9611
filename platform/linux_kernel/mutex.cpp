// Named mutexes across the user's processes. A name is a file in the
// runtime folder; every holder keeps a shared lock on its first byte for as
// long as it holds a handle, so the name exists while anyone holds it, and
// its owner an exclusive lock on the second byte. Open-file-description
// locks: they belong to the handle, not the process, and go with it when the
// process ends, however it ends. The last holder to close removes the file,
// with the first byte exclusively its own; so a lock had on a file whose name
// has gone since is no hold on the name, and is let go to open it anew. A
// holder that was killed leaves its file, which the next one takes up.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux_kernel/errors.h"
#include "platform/linux_kernel/handles.h"
#include "platform/linux_kernel/runtime.h"
#include "platform/win.h"

namespace qv {
namespace {

constexpr off_t kHeld = 0;   // shared by every handle of the name
constexpr off_t kOwned = 1;  // exclusive to the owner

bool Lock(int fd, short type, bool wait, off_t byte = kHeld) {
  struct flock l = {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = byte;
  l.l_len = 1;
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// True while the name still denotes the file held.
bool NameIsOf(int fd, const std::string& path) {
  struct stat mine, there;
  return fstat(fd, &mine) == 0 && lstat(path.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
         mine.st_ino == there.st_ino;
}

// Owned by one thread at a time, as often as it waited, as on Windows. The
// threads of this process queue on the object; the processes on the lock.
class MutexObject : public KernelObject {
 public:
  MutexObject(int fd, const std::string& path) : fd_(fd), path_(path) {}
  ~MutexObject() override {
    // Alone when the shared lock becomes exclusive: nobody else holds it.
    if (Lock(fd_, F_WRLCK, false) && NameIsOf(fd_, path_)) unlink(path_.c_str());
    close(fd_);
  }

  DWORD Wait(DWORD ms) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
    const std::thread::id me = std::this_thread::get_id();
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (owner_ == me) {
        ++count_;
        return WAIT_OBJECT_0;
      }
      auto free = [this] { return owner_ == std::thread::id(); };
      if (ms == INFINITE) free_.wait(hold, free);
      else if (!free_.wait_until(hold, deadline, free)) return WAIT_TIMEOUT;
      owner_ = me;  // this thread's turn to ask the other processes
    }
    // Asked again and again rather than waited on: a blocking lock cannot be
    // given a time limit. The pause grows to a few milliseconds, far below
    // what an owner's save takes.
    for (int pause_us = 100; !Lock(fd_, F_WRLCK, false, kOwned); pause_us = pause_us < 4000 ? pause_us * 2 : pause_us) {
      if (errno != EAGAIN && errno != EACCES) return Disown(WAIT_FAILED);
      if (ms != INFINITE && Clock::now() >= deadline) return Disown(WAIT_TIMEOUT);
      struct timespec pause = {0, pause_us * 1000L};
      nanosleep(&pause, nullptr);
    }
    // Who owns it, for whoever gives up waiting: text, as a process id.
    char text[24];
    int n = snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd_, 0) == 0) pwrite(fd_, text, static_cast<size_t>(n), 0);
    std::lock_guard<std::mutex> hold(lock_);
    count_ = 1;
    return WAIT_OBJECT_0;
  }

  BOOL Release() {
    std::lock_guard<std::mutex> hold(lock_);
    if (owner_ != std::this_thread::get_id() || count_ == 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--count_ == 0) {
      if (ftruncate(fd_, 0) != 0) {
        // A stale id says no more than an empty file: the lock below decides.
      }
      Lock(fd_, F_UNLCK, false, kOwned);
      owner_ = std::thread::id();
      free_.notify_one();
    }
    return TRUE;
  }

  // The process that owns the name, as it wrote it; 0 when none is known.
  DWORD OwnerProcessId() {
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kOwned;
    l.l_len = 1;
    if (fcntl(fd_, F_OFD_GETLK, &l) != 0 || l.l_type == F_UNLCK) return 0;
    char text[24] = {};
    ssize_t n = pread(fd_, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    long pid = strtol(text, &end, 10);
    return pid > 0 && end && *end == '\n' ? static_cast<DWORD>(pid) : 0;
  }

 private:
  DWORD Disown(DWORD result) {
    std::lock_guard<std::mutex> hold(lock_);
    owner_ = std::thread::id();
    free_.notify_one();
    return result;
  }

  const int fd_;
  const std::string path_;
  std::mutex lock_;
  std::condition_variable free_;
  std::thread::id owner_;
  int count_ = 0;
};

// How long a new handle waits for its shared lock: an exclusive one is held
// only in the moment of making or removing the name, so a longer one is a
// process stopped in that moment, which must not stop us too.
constexpr int kMakeWaitMs = 10000;

// The first byte's lock of a new handle: exclusive when nobody else holds
// one, else shared; asked again and again until the bound, then false with
// errno ETIMEDOUT.
bool Hold(int fd, bool* alone, std::chrono::steady_clock::time_point deadline) {
  *alone = Lock(fd, F_WRLCK, false);
  if (*alone) return true;
  for (long pause_us = 100; !Lock(fd, F_RDLCK, false); pause_us = pause_us < 4000 ? pause_us * 2 : pause_us) {
    if (errno != EAGAIN && errno != EACCES) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      errno = ETIMEDOUT;
      return false;
    }
    struct timespec pause = {0, pause_us * 1000L};
    nanosleep(&pause, nullptr);
  }
  // The others may have gone meanwhile.
  *alone = Lock(fd, F_WRLCK, false);
  return true;
}

// Bytes that could not stand in a file name, or that would make two names
// one, are written as %XX.
std::string FileNameOf(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "mutex-";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    unsigned char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (initialOwner || !name || !*name) {
    SetLastError(initialOwner ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (strlen(name) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::string folder;
  DWORD error = 0;
  if (!RuntimeFolder(&folder, &error)) {
    SetLastError(error);
    return nullptr;
  }
  std::string path = folder + "/" + FileNameOf(name);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMakeWaitMs);
  int fd;
  bool alone;
  for (;;) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastErrorFromErrno(errno, {{ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}}, ERROR_ACCESS_DENIED);
      return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (!Hold(fd, &alone, deadline)) {
      int err = errno;
      close(fd);
      // Windows' CreateMutexA never waits; ours may, and tells a wait given up.
      SetLastError(err == ETIMEDOUT ? ERROR_TIMEOUT : ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (NameIsOf(fd, path)) break;
    close(fd);  // its last holder removed it while we waited
  }
  if (alone && !Lock(fd, F_RDLCK, false)) {  // converted in place, never let go
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  HANDLE h = InsertHandle(std::make_shared<MutexObject>(fd, path));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(alone ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

BOOL ReleaseMutex(HANDLE h) {
  std::shared_ptr<MutexObject> m = ObjectOf<MutexObject>(h);
  return m ? m->Release() : FALSE;
}

DWORD MutexOwnerProcessId(HANDLE h) {
  std::shared_ptr<MutexObject> m = ObjectOf<MutexObject>(h);
  return m ? m->OwnerProcessId() : 0;
}
