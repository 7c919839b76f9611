#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/win.h"

namespace {

INT_PTR One() { return 1; }
INT_PTR Two() { return 2; }

TEST(Modules, NamesIgnoreCaseAndFolder) {
  HMODULE a = LoadLibraryA("PSAPI.DLL");
  ASSERT_NE(nullptr, a);
  const char* others[] = {"psapi.dll", "Psapi.Dll", "psapi", "C:\\Windows\\System32\\psapi.dll"};
  for (const char* name : others) {
    HMODULE b = LoadLibraryA(name);
    EXPECT_EQ(a, b) << name;
  }
  EXPECT_EQ(5, QvModuleRefCount("psapi.dll"));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(0, QvModuleRefCount("PSAPI.DLL"));
  EXPECT_FALSE(FreeLibrary(a)) << "released: the handle is gone";

  HMODULE k = LoadLibraryA("Kernel32.dll");
  ASSERT_NE(nullptr, k);
  HMODULE p = LoadLibraryA("psapi.dll");
  EXPECT_NE(k, p) << "a module of its own";
  EXPECT_EQ(1, QvModuleRefCount("psapi.dll"));
  EXPECT_TRUE(FreeLibrary(p));
  EXPECT_EQ(0, QvModuleRefCount("psapi.dll"));
  EXPECT_TRUE(FreeLibrary(k));
}

TEST(Modules, Missing) {
  for (const char* name : {"nosuch.dll", "uxtheme.dll", "psapi.dll.old", ""}) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA(name)) << name;
    EXPECT_NE(0u, GetLastError());
  }
  EXPECT_EQ(nullptr, LoadLibraryA(nullptr));
  EXPECT_FALSE(FreeLibrary(nullptr));
  int local;
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&local)));
  EXPECT_EQ(nullptr, GetProcAddress(reinterpret_cast<HMODULE>(&local), "EnumProcesses"));
  HMODULE k = LoadLibraryA("kernel32.dll");
  EXPECT_EQ(nullptr, GetProcAddress(k, "NoSuchEntryPoint"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
  EXPECT_EQ(nullptr, GetProcAddress(k, nullptr));
  FreeLibrary(k);
}

TEST(Modules, Absent) {
  QvSetModuleAbsent("PSAPI", true);
  EXPECT_EQ(nullptr, LoadLibraryA("PSAPI.DLL"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  HMODULE k = LoadLibraryA("Kernel32.dll");
  EXPECT_NE(nullptr, k) << "only that one";
  FreeLibrary(k);
  QvSetModuleAbsent("psapi.dll", false);
  HMODULE h = LoadLibraryA("PSAPI.DLL");
  EXPECT_NE(nullptr, h);
  FreeLibrary(h);
  EXPECT_EQ(0, QvModuleRefCount("kernel32.dll"));
}

TEST(Modules, StandIn) {
  const QvExport exports[] = {{"OpenThemeData", reinterpret_cast<FARPROC>(One)},
                              {"CloseThemeData", reinterpret_cast<FARPROC>(Two)}};
  QvStandInModule("UxTheme.dll", exports, 2);
  HMODULE h = LoadLibraryA("uxtheme.dll");
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(h, LoadLibraryA("UXTHEME.DLL"));
  EXPECT_EQ(2, QvModuleRefCount("uxtheme"));
  FARPROC open = GetProcAddress(h, "OpenThemeData");
  ASSERT_NE(nullptr, open);
  EXPECT_EQ(1, open());
  EXPECT_EQ(2, GetProcAddress(h, "CloseThemeData")());
  EXPECT_EQ(nullptr, GetProcAddress(h, "openthemedata")) << "entry-point names keep their case";
  QvClearStandIn("uxtheme.dll");
  EXPECT_EQ(nullptr, LoadLibraryA("uxtheme.dll")) << "cleared: no new loads";
  EXPECT_EQ(1, GetProcAddress(h, "OpenThemeData")()) << "a held module keeps working";
  FreeLibrary(h);
  FreeLibrary(h);
  EXPECT_EQ(0, QvModuleRefCount("uxtheme.dll"));
}

TEST(Modules, StandInOverBuiltinAndAbsence) {
  HMODULE builtin = LoadLibraryA("psapi.dll");
  ASSERT_NE(nullptr, builtin);
  const QvExport exports[] = {{"EnumProcesses", reinterpret_cast<FARPROC>(Two)}};
  QvStandInModule("PSAPI.DLL", exports, 1);
  QvSetModuleAbsent("PSAPI.DLL", true);  // a stand-in wins over absence
  HMODULE stand = LoadLibraryA("psapi.dll");
  ASSERT_NE(nullptr, stand);
  EXPECT_NE(builtin, stand);
  EXPECT_EQ(2, GetProcAddress(stand, "EnumProcesses")());
  EXPECT_EQ(2, QvModuleRefCount("psapi.dll"));
  QvClearStandIn("psapi.dll");
  EXPECT_EQ(nullptr, LoadLibraryA("psapi.dll"));
  QvSetModuleAbsent("PSAPI.DLL", false);
  EXPECT_EQ(builtin, LoadLibraryA("psapi.dll"));
  FreeLibrary(builtin);
  FreeLibrary(builtin);
  FreeLibrary(stand);
  EXPECT_EQ(0, QvModuleRefCount("psapi.dll"));
}

TEST(Modules, ReplacedStandInServesNewLoadsOnly) {
  const QvExport first[] = {{"Entry", reinterpret_cast<FARPROC>(One)}};
  const QvExport second[] = {{"Entry", reinterpret_cast<FARPROC>(Two)}};
  QvStandInModule("fake.dll", first, 1);
  HMODULE a = LoadLibraryA("fake.dll");
  ASSERT_NE(nullptr, a);
  QvStandInModule("fake.dll", second, 1);
  HMODULE b = LoadLibraryA("FAKE.DLL");
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  EXPECT_EQ(1, GetProcAddress(a, "Entry")());
  EXPECT_EQ(2, GetProcAddress(b, "Entry")());
  EXPECT_EQ(2, QvModuleRefCount("fake.dll"));
  QvClearStandIn("fake.dll");
  EXPECT_EQ(nullptr, LoadLibraryA("fake.dll"));
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(0, QvModuleRefCount("fake.dll"));
}

TEST(Modules, ManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        HMODULE h = LoadLibraryA(i % 2 ? "PSAPI.DLL" : "kernel32.dll");
        ASSERT_NE(nullptr, h);
        GetProcAddress(h, "Anything");
        ASSERT_TRUE(FreeLibrary(h));
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, QvModuleRefCount("psapi.dll"));
  EXPECT_EQ(0, QvModuleRefCount("kernel32.dll"));
}

}  // namespace
