// Kernel operations of the layer (implemented in platform/linux_kernel/).
#pragma once

#include <stdarg.h>

#include "platform/linux/types.h"

// Errors
DWORD GetLastError(void);
void SetLastError(DWORD err);
// The system's text for an error code the layer sets (FORMAT_MESSAGE_FROM_SYSTEM
// into the caller's buffer; inserts are never expanded).
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buf, DWORD size, va_list* args);

// Files. An open of a regular file takes a non-blocking lock: exclusive for
// share mode 0, shared for some sharing. One that shares reading, writing and
// deleting takes none and is refused by none, since anyone who may read a
// file may lock it here. An open of an existing name for neither reading nor
// writing (access 0) takes no lock either, as on Windows: it serves queries only.
// FILE_FLAG_DELETE_ON_CLOSE: the name goes when this handle closes (before
// its lock is let go), if it still denotes this file; such a name opens only
// as a regular file of one link, never through a link, and a file it makes
// may be opened by whoever may write its folder (root gives it to the
// folder's owner), not by those who may only read it.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                   HANDLE tmpl);
// The file that h has open, opened again with other access, also where its
// name has since been given to another file; locks as CreateFileA does.
HANDLE ReOpenFile(HANDLE original, DWORD access, DWORD share, DWORD flags);
BOOL ReadFile(HANDLE h, LPVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED ov);
BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED ov);
DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method);
BOOL FlushFileBuffers(HANDLE h);
// FILE_TYPE_DISK for a regular file only; a block device is FILE_TYPE_UNKNOWN.
DWORD GetFileType(HANDLE h);
// The volume is the device, the file index the inode; times keep their
// nanoseconds to the 100 ns of a FILETIME.
BOOL GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info);
BOOL CloseHandle(HANDLE h);
// Replaces the target unless it is read-only (no write bit, or one the caller
// may not write), as on Windows; also while others hold it open or locked,
// since they go on reading the file they opened. The moved file takes the
// permission bits of the file it replaces, so that a replace never widens who
// may read or write that name.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL DeleteFileA(LPCSTR name);
// Against the current folder; "." and ".." are taken away by name, as Windows does.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* filePart);
BOOL SetCurrentDirectoryA(LPCSTR name);
// The path from the root of the file that h has open, every link in it
// followed, as the kernel names it (so also as /proc/PID/exe names a program
// run from it). Flags must be 0 (normalised, from the root). The length, or
// the size needed with its NUL when size is too small, or 0 with the error
// (ERROR_FILE_NOT_FOUND once the file has no name left).
DWORD GetFinalPathNameByHandleA(HANDLE h, LPSTR buf, DWORD size, DWORD flags);
// The program's own file (module null only), from /proc/self/exe.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size);

// The registry: the user's Run key alone (HKEY_CURRENT_USER, then
// Software\Microsoft\Windows\CurrentVersion\Run), kept as XDG autostart entries
// (linux_kernel/registry.cpp). Other keys do not open. Results are error codes.
LONG RegOpenKeyExA(HKEY root, LPCSTR sub, DWORD options, REGSAM sam, PHKEY out);
LONG RegCreateKeyExA(HKEY root, LPCSTR sub, DWORD reserved, LPSTR cls, DWORD options, REGSAM sam,
                     LPSECURITY_ATTRIBUTES sa, PHKEY out, LPDWORD disposition);
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// REG_SZ only; a command line whose arguments are not UTF-8 cannot be an
// entry (ERROR_NO_UNICODE_TRANSLATION).
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegCloseKey(HKEY key);
// Of the name itself, a link not followed (FILE_ATTRIBUTE_REPARSE_POINT).
// Read-only: no write bit, or the caller may not write it.
DWORD GetFileAttributesA(LPCSTR name);
// A folder's names: the pattern must be the folder and "\\*" or "/*" (other
// patterns fail with ERROR_NOT_SUPPORTED); only the name and whether it is a
// folder are filled in.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE search);

// Named mutexes, shared by the user's processes and by nobody else: a second
// CreateMutexA of a name that a process holds gives ERROR_ALREADY_EXISTS. A
// wait owns it (again and again by the thread that owns it); initial ownership
// is not offered (ERROR_NOT_SUPPORTED). An owner that ends lets it go. Not
// as on Windows: a process stopped in the moment of making or removing the
// name holds up a new one for at most 10 s, which then fails (ERROR_TIMEOUT).
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Movable global memory
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);
SIZE_T GlobalSize(HGLOBAL mem);

// Process heap
HANDLE GetProcessHeap(void);
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);

// Pages: new read-write pages only, reserved and committed together, zero
// until written; released whole (MEM_RELEASE with size 0), never decommitted.
LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type);

// Run-time libraries: built-in modules looked up by name, ignoring case.
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Processes and the system
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid);
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
DWORD GetCurrentProcessId(void);
void GetSystemInfo(LPSYSTEM_INFO info);
// The processor map from /sys: the online processors' cores, caches,
// packages, dies and NUMA nodes, and their one group per mask's width of
// processor numbers. A buffer too small gets nothing, and *length the size
// needed (ERROR_INSUFFICIENT_BUFFER); ERROR_FILE_NOT_FOUND when /sys names no
// processor. "Kernel32.dll" exports it, as older Windows has none.
BOOL GetLogicalProcessorInformationEx(LOGICAL_PROCESSOR_RELATIONSHIP relation,
                                      PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX buf, PDWORD length);
// Processor groups. The layer presents groups of 64 consecutive processor
// numbers (group g: processors 64g to 64g+63; a KAFFINITY's width), as the
// map does: as many groups as the highest present processor needs, each
// counting its present processors (Maximum) and its online ones (Active), as
// the map's GROUP_RELATIONSHIP gives them. A group that does not exist counts 0.
WORD GetActiveProcessorGroupCount(void);
WORD GetMaximumProcessorGroupCount(void);
DWORD GetActiveProcessorCount(WORD group);
DWORD GetMaximumProcessorCount(WORD group);
// The groups in which some thread of the process may run, ascending; with too
// small a count, ERROR_INSUFFICIENT_BUFFER and *count the number needed.
BOOL GetProcessGroupAffinity(HANDLE process, PUSHORT count, PUSHORT groups);
// A thread may run in several groups here, as a thread of Windows 11 whose
// affinity spans groups: this gives its lowest group's part of it.
BOOL GetThreadGroupAffinity(HANDLE thread, PGROUP_AFFINITY affinity);
// The thread's processors become the mask's within that group only;
// processors absent from the group, or a mask of none, ERROR_INVALID_PARAMETER.
// previous (optional) gets what GetThreadGroupAffinity read before.
BOOL SetThreadGroupAffinity(HANDLE thread, const GROUP_AFFINITY* affinity, PGROUP_AFFINITY previous);
// A thread of any process by its id, for the group calls (THREAD_QUERY_* to
// read; THREAD_SET_* to set, on the terms of a process's affinity).
HANDLE OpenThread(DWORD access, BOOL inherit, DWORD tid);
// CPU sets: one per processor that this process may give another (online,
// within its own control group's cpuset), ordered by processor; the Id is
// 0x100 plus the processor number, as Windows numbers them (read it, do not
// compute it). *returned: the bytes written, or needed with
// ERROR_INSUFFICIENT_BUFFER. process (optional) and flags (0) as documented.
// Exported by "Kernel32.dll" too, as systems before Windows 10 have none.
BOOL GetSystemCpuSetInformation(PSYSTEM_CPU_SET_INFORMATION info, ULONG length, PULONG returned, HANDLE process,
                                ULONG flags);
// The process's default CPU sets: here the processors of the union of its
// threads' affinities; none (*required 0) while that is every online
// processor, which Windows reads as no assignment. With too small a room,
// ERROR_INSUFFICIENT_BUFFER and *required the count needed.
BOOL GetProcessDefaultCpuSets(HANDLE process, PULONG ids, ULONG room, PULONG required);
// Every thread of the process gets the sets' processors (threads that start
// meanwhile included, as SetProcessAffinityMask does); no ids (null, 0) frees
// it on every online processor. An id of no set, ERROR_INVALID_PARAMETER.
BOOL SetProcessDefaultCpuSets(HANDLE process, const ULONG* ids, ULONG count);

// A snapshot of the process list (TH32CS_SNAPPROCESS): id, parent, thread
// count and the kernel's short name, as of the call; or of every thread of
// the system (TH32CS_SNAPTHREAD, whatever pid): its id and its process's.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD pid);
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Thread32First(HANDLE snapshot, LPTHREADENTRY32 entry);
BOOL Thread32Next(HANDLE snapshot, LPTHREADENTRY32 entry);

// Threads and waiting
HANDLE CreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD id);
void Sleep(DWORD ms);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Events, threads (a thread is signalled once it has ended) and mutexes.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);

// Console control events, from signals: SIGINT is CTRL_C_EVENT, SIGHUP
// CTRL_CLOSE_EVENT, SIGTERM CTRL_SHUTDOWN_EVENT. From the first handler on,
// these signals reach the handlers and no longer the windows.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// The command line as the C runtime splits it (set by the entry point).
extern int __argc;
extern char** __argv;

// Text
// The code page of 8-bit text: file names here are UTF-8.
#define CP_UTF8 65001
UINT GetACP(void);
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int count);
int lstrlenA(LPCSTR s);
