// Test helper: a process with several threads that sleeps until it is ended.
//   qv_sleeper [threads] [--churn] [--with-parent] [--max-seconds N]
// threads counts every thread of the process, the main one and the watcher
// of --with-parent included (default 4). With --churn one more thread
// keeps starting short-lived threads. "ready" on standard output once every
// thread runs. It ends by itself after --max-seconds (default 900), and with
// --with-parent as soon as the process that started it is gone, so that a
// test that dies does not leave it behind.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int threads = 4;
  bool churn = false;
  bool withParent = false;
  long maxSeconds = 900;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--churn") == 0) churn = true;
    else if (strcmp(argv[i], "--with-parent") == 0) withParent = true;
    else if (strcmp(argv[i], "--max-seconds") == 0 && i + 1 < argc) maxSeconds = atol(argv[++i]);
    else threads = atoi(argv[i]);
  }
  if (threads < 1) threads = 1;

  std::atomic<int> running{1};
  std::vector<std::thread> pool;
#ifdef _WIN32
  withParent = false;  // no watcher there
#endif
  const int sleepers = withParent && threads > 1 ? threads - 1 : threads;
  for (int i = 1; i < sleepers; ++i)
    pool.emplace_back([&running] {
      ++running;
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
  if (churn)
    pool.emplace_back([] {
      for (;;) {
        std::thread([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
#ifndef _WIN32
  if (withParent)
    pool.emplace_back([parent = getppid()] {
      while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      _Exit(0);
    });
#endif
  while (running.load() < sleepers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fputs("ready\n", stdout);
  fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(maxSeconds));
  _Exit(0);
}
