// Test helper: a process with several threads that sleeps until it is ended.
//   qv_sleeper [threads] [--churn] [--max-seconds N]
// threads counts the main thread (default 4). With --churn one more thread
// keeps starting short-lived threads. "ready" on standard output once every
// thread runs. It ends by itself after --max-seconds (default 900), so that a
// test that dies cannot leave it behind for good.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int threads = 4;
  bool churn = false;
  long maxSeconds = 900;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--churn") == 0) churn = true;
    else if (strcmp(argv[i], "--max-seconds") == 0 && i + 1 < argc) maxSeconds = atol(argv[++i]);
    else threads = atoi(argv[i]);
  }
  if (threads < 1) threads = 1;

  std::atomic<int> running{1};
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i)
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
  while (running.load() < threads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fputs("ready\n", stdout);
  fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(maxSeconds));
  _Exit(0);
}
