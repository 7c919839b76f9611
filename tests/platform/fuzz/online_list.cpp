// The reader of the kernel's processor lists on arbitrary bytes: what it
// takes is counted right, the mask is the set's low part, the system mask
// stands for the whole set, and the set written back as the kernel writes it
// reads back the same.
#include <sched.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/linux_kernel/processors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::Processors set;
  int taken = qv::ReadProcessorList(reinterpret_cast<const char*>(data), size, &set);
  if (taken != set.Count() || set.Highest() >= qv::Processors::kMost) abort();
  const DWORD_PTR mask = qv::MaskOfSet(set);
  for (unsigned cpu = 0; cpu < 8 * sizeof mask; ++cpu)
    if (((mask >> cpu) & 1) != (set.Has(static_cast<int>(cpu)) ? 1u : 0u)) abort();
  qv::Processors all;
  qv::ProcessorsToSet(mask, mask, set, &all);
  if (!(all == set)) abort();

  std::string list;
  const std::vector<int> cpus = set.List();
  for (size_t i = 0; i < cpus.size();) {
    size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) ++j;
    if (!list.empty()) list += ',';
    list += std::to_string(cpus[i]);
    if (j > i) list += "-" + std::to_string(cpus[j]);
    i = j + 1;
  }
  list += '\n';
  qv::Processors again;
  if (qv::ReadProcessorList(list.data(), list.size(), &again) != taken || !(again == set)) abort();
  return 0;
}
