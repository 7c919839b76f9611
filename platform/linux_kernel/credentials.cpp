#include "platform/linux_kernel/credentials.h"

#include <linux/capability.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace qv {
namespace {

// A failed query counts as not holding the capability.
bool HasSysNice() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // The set spans two 32-bit words; CAP_SYS_NICE is 23, so this tests bit 23 of word 0.
  return (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32))) != 0;
}

std::mutex credentialsLock;
Credentials own{0, false};
std::chrono::steady_clock::time_point ownRead;
std::atomic<bool> ownKnown{false};

}  // namespace

Credentials OwnCredentials(std::chrono::steady_clock::time_point now) {
  static const bool hooked = pthread_atfork([] { credentialsLock.lock(); }, [] { credentialsLock.unlock(); },
                                            [] {
                                              ownKnown = false;
                                              credentialsLock.unlock();
                                            }) == 0;
  std::lock_guard<std::mutex> g(credentialsLock);
  if (!hooked || !ownKnown || now - ownRead > std::chrono::milliseconds(100)) {
    own = Credentials{geteuid(), HasSysNice()};
    ownRead = now;
    ownKnown = true;
  }
  return own;
}

}  // namespace qv
