// Hooks of the Linux layer for tests: make a module absent, or stand in a
// module of one's own in place of a built-in one (or of one that has none).
#pragma once

#include "platform/linux/types.h"

struct QvExport {
  const char* name;
  FARPROC proc;
};

// A function of any type as the proc of an export.
template <class F>
FARPROC Export(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(f));
}

// While absent, LoadLibraryA of the name fails (names compared ignoring case).
void QvSetModuleAbsent(const char* name, bool absent);
// Until cleared, LoadLibraryA of the name yields a module with these exports
// (the table is copied; the names must stay valid).
void QvStandInModule(const char* name, const QvExport* exports, size_t count);
void QvClearStandIn(const char* name);
// References currently held on the module of that name, stand-in or built-in.
int QvModuleRefCount(const char* name);

// Message boxes. MessageBoxA shows a real box; while an answerer is set, it is
// called once the box is up (inside the box's own modal loop) and the box's
// button with the id it returns (IDOK, IDNO...) is pressed, as a user would.
// An id the box has no button for leaves the box up. Null clears the answerer.
// Outside a process (the real program under Xvfb), the box is a top-level
// window titled by the caption ("Quorvane" for the program's own), found with
// `xdotool search --name` and answered by keys (Return presses the default).
struct QvMessageBoxSeen {
  HWND owner;
  const char* text;
  const char* caption;
  UINT type;
};
typedef int (*QvMessageBoxAnswer)(const QvMessageBoxSeen* box, void* context);
void QvAnswerMessageBoxes(QvMessageBoxAnswer answer, void* context);

// GetLogicalProcessorInformationEx with root in place of "/" (the folder that
// holds sys/devices/...), for trees of /sys made by tests.
BOOL QvLogicalProcessorInformationAt(const char* root, LOGICAL_PROCESSOR_RELATIONSHIP relation,
                                     PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length);

// Program starts (OpenProgramStarts). While absent, an open fails as it does
// without CAP_NET_ADMIN. A close closes the stream of every open source under
// its reader (the number then names another file), as a lost stream would,
// and starts a program, which wakes a reader asleep on the stream.
void QvSetProgramStartsAbsent(bool absent);
void QvCloseProgramStarts(void);
// Every message that reached a source of program starts past the kernel's
// filter, as it came: the kind of each (proc_event's `what`) in kinds and,
// for an exec event, its process in ids (else 0). Waits up to ms for the
// first, then takes what is queued. The count, or -1.
int QvProgramStartMessages(HANDLE starts, unsigned* kinds, DWORD* ids, int room, DWORD ms);

// Waits of this process (WaitForSingleObject, WaitProgramStarts) given a time
// other than 0 and INFINITE that ran it out: each is a wait no event ended.
long QvWaitsRunOut(void);

// The layer's processor sets start at the size of a kernel of that many
// processor ids (nr_cpu_ids) instead of the running one's, until a count
// below 0 restores it; a kernel that refuses the size as too small still has
// it grown. QvKernelSetBytes: the size the affinity calls use now.
void QvSetKernelProcessorIds(long ids);
size_t QvKernelSetBytes(void);

// GetSystemCpuSetInformation of a tree of /sys made by a test (root as for
// QvLogicalProcessorInformationAt), its online processors all this copy's.
BOOL QvSystemCpuSetInformationAt(const char* root, PSYSTEM_CPU_SET_INFORMATION info, ULONG length, PULONG returned);
