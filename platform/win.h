// The one header through which the program reaches the operating system.
// On Windows it is the real API; elsewhere it declares the subset that the
// program uses, implemented by our layer (linux_kernel/ for the kernel side,
// qt/ for the user-interface side).
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// No min and max macros: they would break std::min and std::max in any file
// that includes this header.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <tlhelp32.h>

// Not taken from the visual-style header: its function names would clash with
// the loader's pointers of the same names.
typedef HANDLE HTHEME;

// CPU sets (Windows 10 on), which MinGW's headers lack. The calls, like the
// group calls of Windows 7, go through late import slots
// (platform/windows/group_imports.cpp): the exe still starts on a system
// without them, where a call fails with ERROR_CALL_NOT_IMPLEMENTED.
#ifndef PROCESS_SET_LIMITED_INFORMATION
#define PROCESS_SET_LIMITED_INFORMATION 0x2000
#endif
#ifndef SYSTEM_CPU_SET_INFORMATION_PARKED
#include "platform/cpu_set_information.h"
extern "C" {
WINBASEAPI BOOL WINAPI GetSystemCpuSetInformation(PSYSTEM_CPU_SET_INFORMATION Information, ULONG BufferLength,
                                                  PULONG ReturnedLength, HANDLE Process, ULONG Flags);
WINBASEAPI BOOL WINAPI GetProcessDefaultCpuSets(HANDLE Process, PULONG CpuSetIds, ULONG CpuSetIdCount,
                                                PULONG RequiredIdCount);
WINBASEAPI BOOL WINAPI SetProcessDefaultCpuSets(HANDLE Process, const ULONG* CpuSetIds, ULONG CpuSetIdCount);
}
#endif

#else

#include "platform/linux/types.h"
#include "platform/linux/kernel.h"
#include "platform/linux/user.h"

#endif

// Not in the system: the end of the session reaches the console handler
// installed with SetConsoleCtrlHandler as CTRL_LOGOFF_EVENT or
// CTRL_SHUTDOWN_EVENT, also in a program that has loaded user32 (Windows then
// sends it no such event, only messages to its top-level windows).
BOOL ForwardSessionEnd(PHANDLER_ROUTINE handler);

// Not in the system: the process that owns a named mutex, where the system
// can tell; 0 when it cannot or nobody does.
DWORD MutexOwnerProcessId(HANDLE mutex);
// Not in the system: the process that holds the exclusive open (share mode 0)
// of the file of that name, where the system can tell it without opening the
// name (Linux: from the kernel's list of locks); 0 when it cannot or nobody does.
DWORD FileLockHolderProcessId(LPCSTR name);

// Not in the system: whether this process may change other users' processes
// (Linux: its effective user is root or it holds CAP_SYS_NICE; Windows: an
// elevated token), so that what it reads as rules steers theirs too.
BOOL ActsForOtherUsers(void);
// Not in the system: whether a user other than this process's own and the
// system's administrators may change what the name denotes (the name itself,
// a link not followed): its owner is another, or its group (unless the
// administrators' own) or everyone may write it. who (room bytes, cut to fit)
// names the owner, the group and the mode. FALSE when the name cannot be
// looked at, or the system cannot tell (ERROR_NOT_SUPPORTED on Windows).
BOOL OthersMayWrite(LPCSTR name, BOOL* others, LPSTR who, DWORD room);

// Not in the system: the processors that a process may be given, as a mask
// of the system's (Linux: the online ones that its control group's cpuset
// allows, where one confines it; Windows: the system mask, its group's
// processors). A set asks for processors, the system gives what of them this
// allows. FALSE when the process cannot be read (query rights are enough).
BOOL GetProcessAllowedMask(HANDLE process, PDWORD_PTR allowed);
// Not in the system: whether a process's default CPU sets hold each of its
// threads to them and tell where its threads run (Linux: they are its
// threads' own masks), rather than steer threads softly within each thread's
// group affinity, which keeps it to one group and wins over them (Windows).
BOOL DefaultCpuSetsBindThreads(void);
// Not in the system: the processors this process itself is confined to, by
// number at any width, ascending (Linux: the online ones its control group's
// cpuset allows, where that is some and not all; Windows: none, a process's
// own mask tells no confinement from a user's choice). *count 0 for none;
// FALSE with ERROR_INSUFFICIENT_BUFFER and the count needed when room is short.
BOOL GetOwnConfinement(DWORD* cpus, DWORD room, LPDWORD count);

// Not in the system: the ids of the processes that started since the mark,
// where the system can tell them without a listing of every process (Linux:
// from its id allocator). *mark is opaque, 0 before the first call, and is
// moved on by every call; at most room ids go into ids, their count into
// *count. FALSE when this call cannot tell (the first, too many started, the
// ids went round; ERROR_NOT_SUPPORTED on Windows): the caller lists them all.
BOOL ProcessesStartedSince(PULONGLONG mark, DWORD* ids, DWORD room, LPDWORD count);

// Not in the system: the system's word of processes that have just started a
// program, where it gives one (Linux, with CAP_NET_ADMIN: the kernel's exec
// events). Null with the error where there is none or it cannot be had
// (ERROR_NOT_SUPPORTED on Windows). Closed with CloseHandle.
HANDLE OpenProgramStarts(void);
// Waits up to ms for starts and puts the ids of processes that started a
// program into ids, at most room: their count, 0 when none came in time or
// the event stop (null for none) is set; the event is looked at, not taken.
// -1 with the error when the stream is lost (closed, or starts dropped
// because they came faster than they were read): starts since then go untold.
int WaitProgramStarts(HANDLE starts, HANDLE stop, DWORD* ids, int room, DWORD ms);
