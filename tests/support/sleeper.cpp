// Test helper: a process with several threads that sleeps until it is ended.
//   qv_sleeper [--from-memfd] [threads] [--churn] [--with-parent] [--max-seconds N]
//              [--main-exits]
// threads counts every thread of the process, the main one and the watcher
// of --with-parent included (default 4). With --churn one more thread
// keeps starting short-lived threads. "ready" on standard output once every
// thread runs. It ends by itself after --max-seconds (default 900), and with
// --with-parent as soon as the process that started it is gone, so that a
// test that dies does not leave it behind.
// Linux only: --from-memfd (first) runs the rest from a copy of the program in
// an anonymous memory file, whose image is no file on any disk; --main-exits
// ends the main thread once ready, leaving the others (and one more thread that
// keeps --max-seconds) to run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifndef _WIN32
// Runs this program again from a memory file, with argv less argv[1].
int ExecFromMemfd(int argc, char** argv) {
  int in = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  int mem = memfd_create("qv-sleeper", 0);
  if (in < 0 || mem < 0) return 2;
  char buf[65536];
  for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;)
    if (write(mem, buf, static_cast<size_t>(n)) != n) return 2;
  close(in);
  argv[1] = argv[0];
  fexecve(mem, argv + 1, environ);
  (void)argc;
  return 2;
}
#endif

int main(int argc, char** argv) {
  int threads = 4;
  bool churn = false;
  bool withParent = false;
  bool mainExits = false;
  long maxSeconds = 900;
#ifndef _WIN32
  if (argc > 1 && strcmp(argv[1], "--from-memfd") == 0) return ExecFromMemfd(argc, argv);
#endif
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--churn") == 0) churn = true;
    else if (strcmp(argv[i], "--main-exits") == 0) mainExits = true;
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
#ifndef _WIN32
  if (mainExits) {
    // The unwinding of main's stack would end joinable threads' owners.
    for (std::thread& t : pool) t.detach();
    std::thread([maxSeconds] {
      std::this_thread::sleep_for(std::chrono::seconds(maxSeconds));
      _Exit(0);
    }).detach();
    pthread_exit(nullptr);
  }
#else
  (void)mainExits;
#endif
  std::this_thread::sleep_for(std::chrono::seconds(maxSeconds));
  _Exit(0);
}
