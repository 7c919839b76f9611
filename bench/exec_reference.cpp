// The floor for pinning new instances: it hears the kernel's exec events and
// pins each start of PATH with one call, nothing else (no rules, no passes).
// With --count it pins nothing and only counts the machine's exec events,
// printing how many it heard and how often some were lost at each SIGUSR1: the
// starts a benchmark's window really had (others' builds count too), and the
// processor time of hearing them alone. Needs CAP_NET_ADMIN.
//   qv_exec_reference PATH MASK | --count
#include <arpa/inet.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {
volatile sig_atomic_t asked;
void Ask(int) { asked = 1; }
}  // namespace

int main(int argc, char** argv) {
  const bool counting = argc == 2 && strcmp(argv[1], "--count") == 0;
  if (argc < 3 && !counting) {
    fputs("usage: qv_exec_reference PATH MASK | --count\n", stderr);
    return 2;
  }
  const std::string target = argv[1];
  const unsigned long mask = counting ? 0 : strtoul(argv[2], nullptr, 0);
  if (counting) {
    // No SA_RESTART: the signal ends a recv asleep, which then prints.
    struct sigaction a = {};
    a.sa_handler = Ask;
    sigaction(SIGUSR1, &a, nullptr);
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; ++i)
    if (mask & (1ul << i)) CPU_SET(i, &set);
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_CONNECTOR);
  sockaddr_nl me = {};
  me.nl_family = AF_NETLINK;
  me.nl_groups = CN_IDX_PROC;
  int room = 8 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
    perror("netlink");
    return 1;
  }
  constexpr size_t kEvent = NLMSG_HDRLEN + sizeof(cn_msg);
  alignas(nlmsghdr) unsigned char out[kEvent + sizeof(proc_cn_mcast_op)] = {};
  nlmsghdr* h = reinterpret_cast<nlmsghdr*>(out);
  h->nlmsg_len = sizeof out;
  h->nlmsg_type = NLMSG_DONE;
  cn_msg* c = reinterpret_cast<cn_msg*>(out + NLMSG_HDRLEN);
  c->id = {CN_IDX_PROC, CN_VAL_PROC};
  c->len = sizeof(proc_cn_mcast_op);
  proc_cn_mcast_op op = PROC_CN_MCAST_LISTEN;
  memcpy(out + kEvent, &op, sizeof op);
  if (send(fd, out, sizeof out, 0) < 0) {
    perror("listen");
    return 1;
  }
  // The same kernel-side filter as ours: forks and exits never wake it.
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kEvent + offsetof(proc_event, what)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htonl(proc_event::PROC_EVENT_EXEC), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  sock_fprog program = {4, code};
  setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
  alignas(nlmsghdr) unsigned char in[16384];
  long heard = 0, lost = 0;
  for (;;) {
    if (asked) {
      asked = 0;
      printf("%ld %ld\n", heard, lost);
      fflush(stdout);
    }
    ssize_t n = recv(fd, in, sizeof in, 0);
    if (n < 0 && errno == ENOBUFS) lost++;
    if (n <= 0) continue;  // ENOBUFS: some were lost; go on
    size_t left = static_cast<size_t>(n);
    for (nlmsghdr* m = reinterpret_cast<nlmsghdr*>(in); NLMSG_OK(m, left); m = NLMSG_NEXT(m, left)) {
      if (m->nlmsg_len < kEvent + sizeof(proc_event)) continue;
      proc_event e;
      memcpy(&e, reinterpret_cast<unsigned char*>(m) + kEvent, sizeof e);
      if (e.what != proc_event::PROC_EVENT_EXEC) continue;
      heard++;
      if (counting) continue;
      const pid_t pid = e.event_data.exec.process_tgid;
      char link[64], path[4096];
      snprintf(link, sizeof link, "/proc/%d/exe", pid);
      ssize_t k = readlink(link, path, sizeof path - 1);
      if (k <= 0 || target.compare(0, std::string::npos, path, static_cast<size_t>(k)) != 0) continue;
      sched_setaffinity(pid, sizeof set, &set);
    }
  }
}
