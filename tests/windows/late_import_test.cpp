// The kernel's SetProcessAffinityMask through the import slot that
// platform/windows/late_imports.cpp puts in place of the import library's:
// the threads runtime calls it that way, as does a direct call here.
#include <gtest/gtest.h>

#include <string>

#include "platform/win.h"

namespace {

TEST(LateImport, SlotIsOursAndReachesTheKernel) {
  FARPROC kernels = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetProcessAffinityMask");
  ASSERT_NE(kernels, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(&SetProcessAffinityMask), reinterpret_cast<void*>(kernels))
      << "the import slot still holds the kernel's own entry";

  DWORD_PTR before = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &before, &system));
  ASSERT_NE(system, 0u);
  const DWORD_PTR lowest = system & (~system + 1);
  for (DWORD_PTR mask : {lowest, system}) {
    SCOPED_TRACE(mask);
    EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), mask));
    DWORD_PTR now = 0, sys = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &sys));
    EXPECT_EQ(now, mask);
  }
  EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), 0)) << "an empty mask is refused";
  EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), before));
}

TEST(LateImport, FinalPathSlotIsOursAndReachesTheKernel) {
  FARPROC kernels = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
  ASSERT_NE(kernels, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(&GetFinalPathNameByHandleA), reinterpret_cast<void*>(kernels));

  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, sizeof self);
  HANDLE h = CreateFileA(self, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char final[MAX_PATH];
  DWORD got = GetFinalPathNameByHandleA(h, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  ASSERT_GT(got, 0u);
  ASSERT_LT(got, sizeof final);
  // The long form of this program's own name.
  std::string name(final, got);
  ASSERT_EQ(name.compare(0, 4, "\\\\?\\"), 0) << name;
  EXPECT_EQ(0, lstrcmpiA(name.c_str() + 4, self)) << name << " for " << self;
}

}  // namespace
