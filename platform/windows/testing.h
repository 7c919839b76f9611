// Hooks of the Windows side for tests: stand in calls of one's own for the
// kernel calls that the program reaches through late import slots (the
// processor-group and CPU-set calls), since Wine has one processor group.
#pragma once

#include <stddef.h>

#include "platform/win.h"

struct QvExport {
  const char* name;
  FARPROC proc;
};

// A function of any type as the proc of an export.
template <class F>
FARPROC Export(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(f));
}

// Until cleared, a late-imported call of one of these names goes to its proc
// (the table is copied; the names must stay valid); a null proc makes the
// call absent, as on a system without it (ERROR_CALL_NOT_IMPLEMENTED). Names
// not in the table reach the kernel as before. Not for use while another
// thread makes such calls.
void QvStandInKernelCalls(const QvExport* exports, size_t count);
void QvClearKernelStandIns(void);
