// Windows only. The program looks "SetProcessAffinityMask" up at run time and
// must start where the kernel lacks it; but the static POSIX-threads runtime
// that std::thread and std::mutex come with calls it through an import. This
// import slot, defined here, takes the place of the kernel32 import library's
// one, so the exe's import table does not name the function: the call looks
// it up when it is made.
#include "platform/win.h"

namespace {

typedef BOOL(WINAPI* SetMaskFn)(HANDLE, DWORD_PTR);

BOOL WINAPI LateSetProcessAffinityMask(HANDLE process, DWORD_PTR mask) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  SetMaskFn set = kernel ? reinterpret_cast<SetMaskFn>(
                               reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "SetProcessAffinityMask")))
                         : nullptr;
  if (!set) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  return set(process, mask);
}

}  // namespace

#ifdef _WIN64
#define QV_IMPORT_SLOT "__imp_SetProcessAffinityMask"
#else
#define QV_IMPORT_SLOT "__imp__SetProcessAffinityMask@8"
#endif

extern "C" {
extern SetMaskFn const qvSetProcessAffinityMaskSlot __asm__(QV_IMPORT_SLOT);
SetMaskFn const qvSetProcessAffinityMaskSlot __asm__(QV_IMPORT_SLOT) = LateSetProcessAffinityMask;
}

// The same for "GetFinalPathNameByHandleA", which Windows before Vista lacks:
// there the call fails as not implemented and the caller keeps the name given.
namespace {

typedef DWORD(WINAPI* FinalPathFn)(HANDLE, LPSTR, DWORD, DWORD);

DWORD WINAPI LateGetFinalPathNameByHandleA(HANDLE file, LPSTR buf, DWORD size, DWORD flags) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  FinalPathFn final = kernel ? reinterpret_cast<FinalPathFn>(reinterpret_cast<void (*)(void)>(
                                   GetProcAddress(kernel, "GetFinalPathNameByHandleA")))
                             : nullptr;
  if (!final) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  return final(file, buf, size, flags);
}

}  // namespace

#ifdef _WIN64
#define QV_FINAL_PATH_SLOT "__imp_GetFinalPathNameByHandleA"
#else
#define QV_FINAL_PATH_SLOT "__imp__GetFinalPathNameByHandleA@16"
#endif

extern "C" {
extern FinalPathFn const qvGetFinalPathNameByHandleASlot __asm__(QV_FINAL_PATH_SLOT);
FinalPathFn const qvGetFinalPathNameByHandleASlot __asm__(QV_FINAL_PATH_SLOT) = LateGetFinalPathNameByHandleA;
}

// The same for "ReOpenFile", also from Vista on: before it a file's name is
// all there is to open it by again, and the caller is told so.
namespace {

typedef HANDLE(WINAPI* ReOpenFn)(HANDLE, DWORD, DWORD, DWORD);

HANDLE WINAPI LateReOpenFile(HANDLE file, DWORD access, DWORD share, DWORD flags) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ReOpenFn reopen =
      kernel ? reinterpret_cast<ReOpenFn>(reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "ReOpenFile")))
             : nullptr;
  if (!reopen) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return INVALID_HANDLE_VALUE;
  }
  return reopen(file, access, share, flags);
}

}  // namespace

#ifdef _WIN64
#define QV_REOPEN_SLOT "__imp_ReOpenFile"
#else
#define QV_REOPEN_SLOT "__imp__ReOpenFile@16"
#endif

extern "C" {
extern ReOpenFn const qvReOpenFileSlot __asm__(QV_REOPEN_SLOT);
ReOpenFn const qvReOpenFileSlot __asm__(QV_REOPEN_SLOT) = LateReOpenFile;
}
