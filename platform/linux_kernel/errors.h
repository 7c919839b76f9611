// The layer's one translation of an errno into a Win32 error code.
#pragma once

#include <initializer_list>

#include "platform/win.h"

namespace qv {

// An errno that one operation means otherwise than the common table does.
struct ErrnoCode {
  int err;
  DWORD code;
};

// An errno that no Win32 code stands for is kept as itself in a range of
// codes that Windows leaves to applications (bit 29 set), so that
// FormatMessageA can give the system's own text for it.
constexpr DWORD kErrnoCodes = 0x20000000;
constexpr DWORD kErrnoCodesEnd = kErrnoCodes + 0x10000;

// The operation's own codes first; then `otherwise` when one is given, for an
// operation that tells only a few errnos apart; else the common table.
DWORD ErrorFromErrno(int err, std::initializer_list<ErrnoCode> own = {}, DWORD otherwise = ERROR_SUCCESS);
void SetLastErrorFromErrno(int err, std::initializer_list<ErrnoCode> own = {}, DWORD otherwise = ERROR_SUCCESS);

}  // namespace qv
