// The caller's own credentials, as the rights model asks for them for every
// ruled process of a pass.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace qv {

struct Credentials {
  uid_t euid;
  bool sysNice;  // holds CAP_SYS_NICE
};
// Read again when the last reading is older than 100 ms or the process was
// forked since: the program changes neither.
// Budget: one reading. Without it most/floor goes from 1.43 to 1.54 (medians
// of BM_SideBySide): two calls for every ruled process.
Credentials OwnCredentials(std::chrono::steady_clock::time_point now);

}  // namespace qv
