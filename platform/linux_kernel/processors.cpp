#include "platform/linux_kernel/processors.h"

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>

#include "platform/linux_kernel/proc_files.h"
#include "platform/linux_kernel/proc_text.h"

namespace qv {

DWORD_PTR MaskOfSet(const cpu_set_t& set) {
  // The set's first word holds processors 0 on, in bit order, and is as wide
  // as a mask; taken whole, as every thread of every ruled process comes here.
  static_assert(sizeof set.__bits[0] == sizeof(DWORD_PTR), "a mask is one word of a processor set");
  return static_cast<DWORD_PTR>(set.__bits[0]);
}

DWORD_PTR OnlineProcessorMask(DWORD* count, cpu_set_t* all) {
  cpu_set_t online;
  CPU_ZERO(&online);
  std::string list;
  if (!ReadSmallFile("/sys/devices/system/cpu/online", &list) ||
      ReadProcessorList(list.data(), list.size(), &online) == 0) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1) n = 1;
    for (long cpu = 0; cpu < n && cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &online);
  }
  DWORD_PTR mask = MaskOfSet(online);
  if (count) *count = static_cast<DWORD>(__builtin_popcountll(mask));
  if (all) *all = online;
  return mask;
}

void ProcessorsToSet(DWORD_PTR mask, DWORD_PTR system, const cpu_set_t& online, cpu_set_t* set) {
  if (mask == system) {
    *set = online;
    return;
  }
  CPU_ZERO(set);
  for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
    if (mask & (DWORD_PTR{1} << cpu)) CPU_SET(cpu, set);
}

DWORD_PTR RecentOnlineProcessorMask(cpu_set_t* all) {
  static std::mutex lock;
  static DWORD_PTR mask = 0;
  static cpu_set_t set;
  static std::chrono::steady_clock::time_point read;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> g(lock);
  if (!mask || now - read > std::chrono::milliseconds(100)) {
    mask = OnlineProcessorMask(nullptr, &set);
    read = now;
  }
  if (all) *all = set;
  return mask;
}

}  // namespace qv
