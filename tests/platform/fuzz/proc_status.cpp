// The reader of /proc/PID/status on arbitrary bytes: the users it reports
// are the two numbers of the first "Uid:" line, and written back in the
// kernel's form they read back the same.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/linux_kernel/proc_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  uint32_t real = 0, effective = 0;
  if (!qv::ReadStatusUids(input.data(), input.size(), &real, &effective)) return 0;
  size_t at = input.find("\nUid:");
  if (at == std::string::npos) abort();
  size_t digits = input.find_first_not_of(" \t", at + 5);
  if (digits == std::string::npos || strtoul(input.c_str() + digits, nullptr, 10) != real) abort();
  char text[128];
  snprintf(text, sizeof text, "Name:\tx\nUmask:\t0022\nUid:\t%u\t%u\t0\t0\nGid:\t1\t1\t1\t1\n", real, effective);
  uint32_t r2 = 0, e2 = 0;
  if (!qv::ReadStatusUids(text, strlen(text), &r2, &e2) || r2 != real || e2 != effective) abort();
  return 0;
}
