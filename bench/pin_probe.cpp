// A new instance that times its own pinning: from the start of main, close
// to its exec, it reads its mask every 0.2 ms until every thread has MASK,
// for at most MS ms, then prints the milliseconds it took, or -1 when it was
// not pinned by then. With --then-wait it stays MS ms in all, as a short job
// of a build does, and is judged at its end.
//   qv_pin_probe MASK MS [--then-wait]
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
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

int main(int argc, char** argv) {
  const double start = NowMs();
  if (argc < 3) {
    fputs("usage: qv_pin_probe MASK MS [--then-wait]\n", stderr);
    return 2;
  }
  const unsigned long mask = strtoul(argv[1], nullptr, 0);
  const double span = atof(argv[2]);
  const bool wait = argc > 3 && strcmp(argv[3], "--then-wait") == 0;
  double took = -1;
  while (NowMs() - start < span) {
    if (Pinned(mask)) {
      took = NowMs() - start;
      break;
    }
    usleep(200);
  }
  if (wait) {
    const double left = span - (NowMs() - start);
    if (left > 0) usleep(static_cast<useconds_t>(left * 1000));
  }
  printf("%.3f\n", took);
  return 0;
}
