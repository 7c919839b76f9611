// "Kernel32.dll" on Linux: the entry points that the program looks up by name.
#include "platform/posix/modules.h"

namespace qv {

const BuiltinModule& Kernel32Module() {
  static const BuiltinModule module{"Kernel32.dll", {}};
  return module;
}

}  // namespace qv
