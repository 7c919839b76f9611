// A new instance that times its own pinning: from the start of main, close
// to its exec, it reads its mask every 0.2 ms until every thread has MASK,
// for at most MS ms, then prints the milliseconds it took, or -1 when it was
// not pinned by then. With --then-wait it stays MS ms in all, as a short job
// of a build does, and is judged at its end. With --spawn it times from just
// before its exec instead: it starts itself, free of any mask, and the copy
// counts from the moment its parent handed to the exec (the monotonic clock
// is one for all processes); a pin made while the program loads then counts.
//   qv_pin_probe MASK MS [--then-wait] [--spawn]
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool Pinned(unsigned long mask) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  unsigned long have = 0;
  for (int i = 0; i < 64 && i < CPU_SETSIZE; ++i)
    if (CPU_ISSET(i, &set)) have |= 1ul << i;
  return have == mask;
}

}  // namespace

// The copy of --spawn, started with the moment its parent began the exec.
int Spawn(char** argv, int argc) {
  char since[64];
  char* args[8] = {};
  int n = 0;
  args[n++] = argv[0];
  for (int i = 1; i < argc && n < 6; ++i)
    if (strcmp(argv[i], "--spawn") != 0) args[n++] = argv[i];
  args[n++] = since;
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long i = 0; i < sysconf(_SC_NPROCESSORS_CONF) && i < CPU_SETSIZE; ++i) CPU_SET(i, &all);
    sched_setaffinity(0, sizeof all, &all);
    snprintf(since, sizeof since, "--since=%.6f", NowMs());
    execv(argv[0], args);
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv) {
  double start = NowMs();
  if (argc < 3) {
    fputs("usage: qv_pin_probe MASK MS [--then-wait] [--spawn]\n", stderr);
    return 2;
  }
  bool wait = false;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--spawn") == 0) return Spawn(argv, argc);
    if (strcmp(argv[i], "--then-wait") == 0) wait = true;
    if (strncmp(argv[i], "--since=", 8) == 0) start = atof(argv[i] + 8);
  }
  const unsigned long mask = strtoul(argv[1], nullptr, 0);
  const double span = atof(argv[2]);
  double took = -1;
  while (NowMs() - start < span) {
    if (Pinned(mask)) {
      took = NowMs() - start;
      break;
    }
    usleep(50);
  }
  if (wait) {
    const double left = span - (NowMs() - start);
    if (left > 0) usleep(static_cast<useconds_t>(left * 1000));
  }
  printf("%.3f\n", took);
  return 0;
}
