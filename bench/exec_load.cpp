// Another process's starts, as a busy build makes them: RATE runs of itself
// a second (linked static, each run only execs and ends, so the machine can
// give 5 000 a second), spread over processes (threads of one
// would share its memory map's lock in each start), until SIGTERM; then
// prints how many it started and the rate reached.
//   qv_exec_load RATE
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <vector>

extern char** environ;

namespace {

// Shared by the starters.
struct Shared {
  std::atomic<bool> stop{false};
  std::atomic<long> started{0};
};
Shared* shared;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Its share of the rate, each start at its own moment; one that fell behind
// catches up rather than drifting.
char* self;

void Starter(double rate) {
  char end[] = "--end";
  char* argv[] = {self, end, nullptr};
  const double begin = Now();
  for (long i = 0; !shared->stop; ++i) {
    const double due = begin + static_cast<double>(i) / rate;
    double wait = due - Now();
    if (wait > 0) {
      timespec t = {static_cast<time_t>(wait),
                    static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
      nanosleep(&t, nullptr);
    }
    pid_t child;
    if (posix_spawn(&child, self, nullptr, nullptr, argv, environ) == 0) shared->started++;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-') return 0;
  self = argv[0];
  const double rate = argc > 1 ? atof(argv[1]) : 0;
  void* room = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return 1;
  shared = new (room) Shared;
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigaddset(&term, SIGINT);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  const double begin = Now();
  std::vector<pid_t> starters;
  const int count = rate > 0 ? static_cast<int>(rate / 500) + 1 : 0;
  for (int i = 0; i < count; ++i) {
    pid_t p = fork();
    if (p == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      signal(SIGCHLD, SIG_IGN);  // the kernel reaps its runs
      Starter(rate / count);
      _exit(0);
    }
    if (p > 0) starters.push_back(p);
  }
  int got;
  sigwait(&term, &got);
  shared->stop = true;
  for (pid_t p : starters) waitpid(p, nullptr, 0);
  const double took = Now() - begin;
  printf("%ld %.0f\n", shared->started.load(), static_cast<double>(shared->started.load()) / took);
  return 0;
}
