// The reader of the kernel's processor lists on arbitrary bytes: what it
// takes is counted right, the mask is the set's low part, the system mask
// stands for the whole set, and the set written back as the kernel writes it
// reads back the same.
#include <sched.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "platform/linux_kernel/proc_text.h"
#include "platform/linux_kernel/processors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int taken = qv::ReadProcessorList(reinterpret_cast<const char*>(data), size, &set);
  if (taken != CPU_COUNT(&set)) abort();
  const DWORD_PTR mask = qv::MaskOfSet(set);
  for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
    if (((mask >> cpu) & 1) != (CPU_ISSET(cpu, &set) ? 1u : 0u)) abort();
  cpu_set_t all;
  qv::ProcessorsToSet(mask, mask, set, &all);
  if (!CPU_EQUAL(&all, &set)) abort();

  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!list.empty()) list += ',';
    list += std::to_string(cpu);
    if (last > cpu) list += "-" + std::to_string(last);
    cpu = last;
  }
  list += '\n';
  cpu_set_t again;
  CPU_ZERO(&again);
  if (qv::ReadProcessorList(list.data(), list.size(), &again) != taken || !CPU_EQUAL(&again, &set)) abort();
  return 0;
}
