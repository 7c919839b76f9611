// The built-in modules that LoadLibraryA can find on Linux.
#pragma once

#include <vector>

#include "platform/linux/testing.h"

namespace qv {

struct BuiltinModule {
  const char* name;
  std::vector<QvExport> exports;
};

// Provided by the files that implement each module.
const BuiltinModule& PsapiModule();
const BuiltinModule& Kernel32Module();

}  // namespace qv
