#include <chrono>
#include <cstdio>
#include <unistd.h>
#include "process/affinity.h"
#include "platform/linux_kernel/start.h"
int main() {
  qv::StartKernelSide();
  DWORD pid = getpid();
  for (int round = 0; round < 3; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) GetProcessAffinity(pid);
    auto t1 = std::chrono::steady_clock::now();
    CpuSet s;
    for (int i = 0; i < 20000; ++i) GetProcessProcessors(pid, &s);
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) GetSystemProcessors();
    auto t3 = std::chrono::steady_clock::now();
    auto us = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count() * 1e6 / 20000; };
    printf("mask %.2f us  wide %.2f us  system %.2f us\n", us(t0, t1), us(t1, t2), us(t2, t3));
  }
}
