// Another process's starts, as a busy build makes them: RATE runs of
// /bin/true a second, spread over threads so that 5 000 a second can be had,
// until SIGTERM; then prints how many it started and the rate reached.
//   qv_exec_load RATE
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::atomic<bool> stop{false};
std::atomic<long> started{0};

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Its share of the rate, each start at its own moment; one that fell behind
// catches up rather than drifting.
void Starter(double rate) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  const double begin = Now();
  for (long i = 0; !stop; ++i) {
    const double due = begin + static_cast<double>(i) / rate;
    double wait = due - Now();
    if (wait > 0) {
      timespec t = {static_cast<time_t>(wait), static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
      nanosleep(&t, nullptr);
    }
    pid_t child;
    if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) == 0) started++;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double rate = argc > 1 ? atof(argv[1]) : 0;
  signal(SIGCHLD, SIG_IGN);  // the kernel reaps them
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigaddset(&term, SIGINT);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  const double begin = Now();
  std::vector<std::thread> threads;
  const int count = rate > 0 ? static_cast<int>(rate / 1000) + 1 : 0;
  for (int i = 0; i < count; ++i) threads.emplace_back(Starter, rate / count);
  int got;
  sigwait(&term, &got);
  stop = true;
  for (std::thread& t : threads) t.join();
  const double took = Now() - begin;
  printf("%ld %.0f\n", started.load(), static_cast<double>(started.load()) / took);
  return 0;
}
