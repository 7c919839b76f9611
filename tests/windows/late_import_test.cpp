// The kernel's SetProcessAffinityMask through the import slot that
// platform/windows/late_imports.cpp puts in place of the import library's:
// the threads runtime calls it that way, as does a direct call here.
#include <gtest/gtest.h>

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

}  // namespace
