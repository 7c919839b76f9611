// Hooks of the Linux layer for tests: make a module absent, or stand in a
// module of one's own in place of a built-in one (or of one that has none).
#pragma once

#include "platform/linux/types.h"

struct QvExport {
  const char* name;
  FARPROC proc;
};

// While absent, LoadLibraryA of the name fails (names compared ignoring case).
void QvSetModuleAbsent(const char* name, bool absent);
// Until cleared, LoadLibraryA of the name yields a module with these exports
// (the table is copied; the names must stay valid).
void QvStandInModule(const char* name, const QvExport* exports, size_t count);
void QvClearStandIn(const char* name);
// References currently held on the module of that name, stand-in or built-in.
int QvModuleRefCount(const char* name);
