// "PSAPI.DLL" on Linux: process ids from /proc, main module from /proc/PID/exe.
#include "platform/posix/modules.h"

namespace qv {

const BuiltinModule& PsapiModule() {
  static const BuiltinModule module{"PSAPI.DLL", {}};
  return module;
}

}  // namespace qv
