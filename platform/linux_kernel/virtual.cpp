// Pages reserved and committed at once, released as a whole: private
// anonymous mappings, zero until written. A block of a large page or more
// starts on a large-page boundary and is offered to the kernel's transparent
// large pages, so that a caller who fills it takes one fault per large page
// rather than one per page.
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/win.h"

namespace {

constexpr SIZE_T kLargest = SIZE_T(1) << 40;

struct Views {
  std::mutex lock;
  std::unordered_map<void*, SIZE_T> sizes;  // base -> bytes mapped
};

Views& TheViews() {
  static Views* v = new Views;  // never destroyed: threads may outlive main
  return *v;
}

SIZE_T PageSize() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<SIZE_T>(page) : 4096;
}

// The kernel's transparent large page; 0 where there is none.
SIZE_T LargePage() {
  static const SIZE_T size = [] {
    unsigned long long n = 0;
    if (FILE* f = fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "re")) {
      if (fscanf(f, "%llu", &n) != 1) n = 0;
      fclose(f);
    }
    // A power of two, and not absurd.
    return n && (n & (n - 1)) == 0 && n <= (SIZE_T(1) << 30) ? static_cast<SIZE_T>(n) : 0;
  }();
  return size;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect) {
  // Only what the program asks for: new read-write pages, reserved and committed.
  if (address || bytes == 0 || !(type & MEM_COMMIT) || (type & ~DWORD(MEM_COMMIT | MEM_RESERVE)) ||
      protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes >= kLargest) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T page = PageSize(), largePage = LargePage();
  SIZE_T size = (bytes + page - 1) & ~(page - 1);
  bool large = largePage > page && size >= largePage;
  SIZE_T ask = large ? size + largePage - page : size;
  void* raw = mmap(nullptr, ask, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  char* base = static_cast<char*>(raw);
  if (large) {
    char* end = base + ask;
    base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + largePage - 1) & ~uintptr_t(largePage - 1));
    if (base > static_cast<char*>(raw)) munmap(raw, static_cast<size_t>(base - static_cast<char*>(raw)));
    if (end > base + size) munmap(base + size, static_cast<size_t>(end - (base + size)));
#ifdef MADV_HUGEPAGE
    madvise(base, size, MADV_HUGEPAGE);  // a wish: kernels without large pages refuse it
#endif
  }
  Views& v = TheViews();
  std::lock_guard<std::mutex> hold(v.lock);
  try {
    v.sizes[base] = size;
  } catch (const std::bad_alloc&) {
    munmap(base, size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return base;
}

BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
  if (type == MEM_DECOMMIT) {  // pages stay committed until released
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (type != MEM_RELEASE || bytes != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Views& v = TheViews();
  std::lock_guard<std::mutex> hold(v.lock);
  auto it = v.sizes.find(address);
  if (it == v.sizes.end()) {  // not the start of a block of ours
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  munmap(it->first, it->second);
  v.sizes.erase(it);
  return TRUE;
}
