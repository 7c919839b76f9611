// The user's own folder for the layer's objects that other processes of the
// user must find: named mutexes and the sockets that carry broadcasts.
#pragma once

#include <string>

#include "platform/win.h"

namespace qv {

// "$XDG_RUNTIME_DIR/qv", or "/tmp/qv-UID" without one; made if need be, and
// only taken when it is a real folder of the effective user that nobody
// else may enter. False with a Win32 error code when there is none such.
bool RuntimeFolder(std::string* path, DWORD* error);

}  // namespace qv
