#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <thread>
#include <vector>

#include "platform/win.h"

namespace {

const UINT kFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

bool AllZero(const void* p, size_t from, size_t to) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = from; i < to; ++i)
    if (b[i]) return false;
  return true;
}

TEST(GlobalMemory, ZeroFilledBlock) {
  HGLOBAL h = GlobalAlloc(kFlags, 1000);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(1000u, GlobalSize(h));
  void* p = GlobalLock(h);
  ASSERT_NE(nullptr, p);
  EXPECT_TRUE(AllZero(p, 0, 1000));
  memset(p, 0xAB, 1000);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(nullptr, GlobalFree(h));
}

// Grow, shrink and grow again: the kept part keeps its bytes, every new byte
// is zero (also where the block once held something), and the address is
// re-read after each resize.
TEST(GlobalMemory, ResizeKeepsContentsAndZeroesNewBytes) {
  HGLOBAL h = GlobalAlloc(kFlags, 8);
  ASSERT_NE(nullptr, h);
  size_t sizes[] = {16, 4096, 24, 8, 100000, 3, 64};
  size_t filled = 8;
  unsigned char* p = static_cast<unsigned char*>(GlobalLock(h));
  for (size_t i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(i + 1);
  GlobalUnlock(h);
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    HGLOBAL again = GlobalReAlloc(h, size, kFlags);
    ASSERT_EQ(h, again) << "the handle stays";
    EXPECT_EQ(size, GlobalSize(h));
    p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(nullptr, p);
    size_t kept = std::min(filled, size);
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(static_cast<unsigned char>(i % 250 + 1), p[i]) << i;
    EXPECT_TRUE(AllZero(p, kept, size));
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i % 250 + 1);
    filled = size;
    GlobalUnlock(h);
  }
  GlobalFree(h);
}

TEST(GlobalMemory, ZeroByteBlocksKeepTheirHandle) {
  HGLOBAL h = GlobalAlloc(kFlags, 0);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0u, GlobalSize(h));
  EXPECT_EQ(nullptr, GlobalLock(h));
  ASSERT_EQ(h, GlobalReAlloc(h, 8, kFlags));
  void* p = GlobalLock(h);
  ASSERT_NE(nullptr, p);
  memset(p, 1, 8);
  GlobalUnlock(h);
  ASSERT_EQ(h, GlobalReAlloc(h, 0, kFlags));
  EXPECT_EQ(0u, GlobalSize(h));
  ASSERT_EQ(h, GlobalReAlloc(h, 8, kFlags));
  p = GlobalLock(h);
  EXPECT_TRUE(AllZero(p, 0, 8));
  GlobalUnlock(h);
  EXPECT_EQ(nullptr, GlobalFree(h));
}

TEST(GlobalMemory, LockCount) {
  HGLOBAL h = GlobalAlloc(kFlags, 4);
  void* a = GlobalLock(h);
  void* b = GlobalLock(h);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  SetLastError(99);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_LOCKED), GetLastError());
  GlobalFree(h);
}

TEST(GlobalMemory, FixedBlocksAreTheirAddress) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 32);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(static_cast<void*>(h), GlobalLock(h));
  EXPECT_TRUE(AllZero(h, 0, 32));
  EXPECT_EQ(nullptr, GlobalFree(h));
}

TEST(GlobalMemory, BadHandlesAndSizes) {
  HGLOBAL h = GlobalAlloc(kFlags, 16);
  EXPECT_EQ(nullptr, GlobalFree(h));
  HGLOBAL gone = h;
  int local;
  for (HGLOBAL bad : {gone, static_cast<HGLOBAL>(nullptr), static_cast<HGLOBAL>(&local)}) {
    EXPECT_EQ(nullptr, GlobalLock(bad));
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(0u, GlobalSize(bad));
    EXPECT_EQ(nullptr, GlobalReAlloc(bad, 8, kFlags));
    EXPECT_EQ(bad, GlobalFree(bad)) << "a failed free returns the handle";
  }
  EXPECT_EQ(nullptr, GlobalAlloc(kFlags, SIZE_MAX));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  HGLOBAL keep = GlobalAlloc(kFlags, 4);
  memcpy(GlobalLock(keep), "abc", 4);
  GlobalUnlock(keep);
  EXPECT_EQ(nullptr, GlobalReAlloc(keep, SIZE_MAX / 2, kFlags));
  EXPECT_EQ(4u, GlobalSize(keep)) << "a failed resize leaves the block";
  EXPECT_STREQ("abc", static_cast<char*>(GlobalLock(keep)));
  GlobalUnlock(keep);
  GlobalFree(keep);
}

TEST(GlobalMemory, ManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        HGLOBAL h = GlobalAlloc(kFlags, 8);
        for (SIZE_T n = 16; n <= 64; n *= 2) {
          HGLOBAL r = GlobalReAlloc(h, n, kFlags);
          ASSERT_EQ(h, r);
          unsigned char* p = static_cast<unsigned char*>(GlobalLock(h));
          p[n - 1] = static_cast<unsigned char>(t);
          GlobalUnlock(h);
        }
        ASSERT_EQ(nullptr, GlobalFree(h));
      }
    });
  for (std::thread& th : threads) th.join();
}

TEST(ProcessHeap, Blocks) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(nullptr, heap);
  EXPECT_EQ(heap, GetProcessHeap());
  char* p = static_cast<char*>(HeapAlloc(heap, 0, 4096));
  ASSERT_NE(nullptr, p);
  memset(p, 'x', 4096);
  unsigned char* z = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 4096));
  ASSERT_NE(nullptr, z);
  EXPECT_TRUE(AllZero(z, 0, 4096));
  void* e1 = HeapAlloc(heap, 0, 0);
  void* e2 = HeapAlloc(heap, 0, 0);
  EXPECT_NE(nullptr, e1);
  EXPECT_NE(e1, e2) << "zero-byte blocks are distinct";
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_TRUE(HeapFree(heap, 0, z));
  EXPECT_TRUE(HeapFree(heap, 0, e1));
  EXPECT_TRUE(HeapFree(heap, 0, e2));
  EXPECT_EQ(nullptr, HeapAlloc(heap, 0, SIZE_MAX));
  int other;
  EXPECT_EQ(nullptr, HeapAlloc(&other, 0, 8));
}

TEST(Text, Lstrcpyn) {
  struct Case {
    const char* src;
    int count;
    const char* result;  // null: nothing written
  } cases[] = {
      {"abcdef", 3, "ab"}, {"abcdef", 7, "abcdef"},      {"abcdef", 100, "abcdef"},
      {"abc", 1, ""},      {"abc", 0, nullptr},          {"abc", -5, nullptr},
      {"", 10, ""},        {"Quorvane", 64, "Quorvane"},
  };
  for (const Case& c : cases) {
    char buf[16];
    memset(buf, 'G', sizeof buf);
    EXPECT_EQ(buf, lstrcpynA(buf, c.src, c.count));
    if (!c.result) {
      EXPECT_EQ('G', buf[0]);
      continue;
    }
    EXPECT_STREQ(c.result, buf);
    EXPECT_EQ('G', buf[strlen(c.result) + 1]) << "one NUL and nothing after it";
  }
  char buf[4];
  EXPECT_EQ(nullptr, lstrcpynA(nullptr, "a", 4));
  EXPECT_EQ(nullptr, lstrcpynA(buf, nullptr, 4));
  EXPECT_EQ(0, lstrlenA(nullptr));
  EXPECT_EQ(0, lstrlenA(""));
  EXPECT_EQ(8, lstrlenA("Quorvane"));
}

const DWORD kNewPages = MEM_COMMIT | MEM_RESERVE;

// New pages read as zero, take writes to their last byte, and go whole.
TEST(Pages, ZeroWritableReleasedWhole) {
  const SIZE_T sizes[] = {1, 4096, (64 << 10) + 1, SIZE_T(2) << 20, (SIZE_T(5) << 20) + 3};
  for (SIZE_T size : sizes) {
    char* p = static_cast<char*>(VirtualAlloc(nullptr, size, kNewPages, PAGE_READWRITE));
    ASSERT_NE(nullptr, p) << size;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 4096) << size;
    EXPECT_TRUE(AllZero(p, 0, size)) << size;
    memset(p, 0xAB, size);
    EXPECT_EQ(char(0xAB), p[size - 1]);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE)) << size;
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE)) << "released once only";
    EXPECT_EQ(DWORD(ERROR_INVALID_ADDRESS), GetLastError());
  }
}

// A block of a large page or more starts on a large-page boundary and is
// marked for large pages ("hg" among its flags in /proc/self/smaps).
TEST(Pages, LargeBlocksAskForLargePages) {
  FILE* f = fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "r");
  if (!f) GTEST_SKIP() << "no transparent large pages in this kernel";
  unsigned long long large = 0;
  ASSERT_EQ(1, fscanf(f, "%llu", &large));
  fclose(f);
  for (SIZE_T size : {SIZE_T(large), SIZE_T(3 * large + 5)}) {
    char* p = static_cast<char*>(VirtualAlloc(nullptr, size, kNewPages, PAGE_READWRITE));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % large);
    FILE* maps = fopen("/proc/self/smaps", "r");
    ASSERT_NE(nullptr, maps);
    char line[512];
    bool inside = false, found = false, marked = false;
    while (fgets(line, sizeof line, maps)) {
      unsigned long long from, to;
      if (sscanf(line, "%llx-%llx ", &from, &to) == 2) {  // the first line of a mapping
        inside = from <= reinterpret_cast<uintptr_t>(p) && reinterpret_cast<uintptr_t>(p) < to;
        found = found || inside;
      } else if (inside && strncmp(line, "VmFlags:", 8) == 0) {
        marked = strstr(line, " hg") != nullptr;
      }
    }
    fclose(maps);
    EXPECT_TRUE(found);
    EXPECT_TRUE(marked) << size;
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  }
  char* small = static_cast<char*>(VirtualAlloc(nullptr, 64 << 10, kNewPages, PAGE_READWRITE));
  ASSERT_NE(nullptr, small);
  EXPECT_TRUE(VirtualFree(small, 0, MEM_RELEASE));
}

TEST(Pages, Refusals) {
  char* p = static_cast<char*>(VirtualAlloc(nullptr, 8192, kNewPages, PAGE_READWRITE));
  ASSERT_NE(nullptr, p);
  struct Alloc {
    const char* what;
    LPVOID address;
    SIZE_T size;
    DWORD type, protect;
  } allocs[] = {
      {"at an address", p, 4096, kNewPages, PAGE_READWRITE},
      {"no bytes", nullptr, 0, kNewPages, PAGE_READWRITE},
      {"reserved only", nullptr, 4096, MEM_RESERVE, PAGE_READWRITE},
      {"read-only", nullptr, 4096, kNewPages, 0x02},
      {"another kind", nullptr, 4096, kNewPages | 0x00080000, PAGE_READWRITE},
  };
  for (const Alloc& a : allocs) {
    SetLastError(0);
    EXPECT_EQ(nullptr, VirtualAlloc(a.address, a.size, a.type, a.protect)) << a.what;
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError()) << a.what;
  }
  SetLastError(0);
  EXPECT_EQ(nullptr, VirtualAlloc(nullptr, SIZE_T(1) << 41, kNewPages, PAGE_READWRITE));
  EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  struct Free {
    const char* what;
    LPVOID address;
    SIZE_T size;
    DWORD type;
    DWORD error;
  } frees[] = {
      {"a size with release", p, 4096, MEM_RELEASE, ERROR_INVALID_PARAMETER},
      {"decommit", p, 4096, MEM_DECOMMIT, ERROR_NOT_SUPPORTED},
      {"inside a block", p + 4096, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
      {"null", nullptr, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
  };
  for (const Free& f : frees) {
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(f.address, f.size, f.type)) << f.what;
    EXPECT_EQ(f.error, GetLastError()) << f.what;
  }
  p[8191] = 1;  // still there after every refusal
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

}  // namespace
