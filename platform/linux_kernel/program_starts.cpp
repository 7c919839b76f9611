// The kernel's word of programs started, from the process connector: a
// netlink socket joined to the process events' group, of which only the
// exec events (and the listens' answers) pass a filter in the kernel.
// Listening needs CAP_NET_ADMIN.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <poll.h>
#include <spawn.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/linux_kernel/errors.h"
#include "platform/linux_kernel/handles.h"
#include "platform/win.h"

namespace qv {
namespace {

// Where each message's parts start: netlink's header, the connector's, the event.
constexpr size_t kConnector = NLMSG_HDRLEN;
constexpr size_t kEvent = kConnector + sizeof(cn_msg);
constexpr size_t kMessage = kEvent + sizeof(proc_event);

std::atomic<bool> absent{false};

class ProgramStarts;
std::mutex openLock;
std::vector<ProgramStarts*> opened;  // for the test seam that closes them

class ProgramStarts : public KernelObject {
 public:
  explicit ProgramStarts(int fd) : fd_(fd) {
    std::lock_guard<std::mutex> g(openLock);
    opened.push_back(this);
  }
  ~ProgramStarts() override {
    {
      std::lock_guard<std::mutex> g(openLock);
      opened.erase(std::find(opened.begin(), opened.end(), this));
    }
    close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One request to the process events (listen, ignore), with the connector's
// header around it.
bool Ask(int fd, proc_cn_mcast_op op) {
  alignas(nlmsghdr) unsigned char out[kEvent + sizeof op] = {};
  nlmsghdr* h = reinterpret_cast<nlmsghdr*>(out);
  h->nlmsg_len = sizeof out;
  h->nlmsg_type = NLMSG_DONE;
  h->nlmsg_pid = 0;
  cn_msg* c = reinterpret_cast<cn_msg*>(out + kConnector);
  c->id.idx = CN_IDX_PROC;
  c->id.val = CN_VAL_PROC;
  c->len = sizeof op;
  memcpy(out + kEvent, &op, sizeof op);
  return send(fd, out, sizeof out, 0) == static_cast<ssize_t>(sizeof out);
}

// The listen's answer: an event of no kind whose error says whether the
// kernel took it (without CAP_NET_ADMIN it is EPERM). 0, or the error.
int Acknowledged(int fd) {
  for (int tries = 0; tries < 64; ++tries) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) return ETIMEDOUT;
    alignas(nlmsghdr) unsigned char in[4096];
    ssize_t n = recv(fd, in, sizeof in, 0);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) < kMessage) continue;
    proc_event e;
    memcpy(&e, in + kEvent, sizeof e);
    if (e.what == proc_event::PROC_EVENT_NONE) return static_cast<int>(e.event_data.ack.err);
  }
  return ETIMEDOUT;
}

// Only exec events wake the reader: forks and exits are dropped in the
// kernel. The answer to a listen passes too, ours to be read and others' (the
// kernel tells the whole group) rare.
bool KeepExecsOnly(int fd) {
  static sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kEvent + offsetof(proc_event, what)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htonl(proc_event::PROC_EVENT_EXEC), 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htonl(proc_event::PROC_EVENT_NONE), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
      BPF_STMT(BPF_RET | BPF_K, 0),
  };
  sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

int OpenSocket() {
  if (absent) return -EPROTONOSUPPORT;
  int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_CONNECTOR);
  if (fd < 0) return -errno;
  sockaddr_nl me = {};
  me.nl_family = AF_NETLINK;
  me.nl_groups = CN_IDX_PROC;
  me.nl_pid = 0;  // the kernel picks one: several copies in one process may listen
  int error = 0;
  // Before the join: what is queued between the two would pass unfiltered.
  if (!KeepExecsOnly(fd)) error = errno;
  if (!error && bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) error = errno;
  // A build's burst of starts must not overflow it; the default room holds a few hundred.
  int room = 8 << 20;
  if (!error && setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  if (!error && !Ask(fd, PROC_CN_MCAST_LISTEN)) error = errno;
  if (!error) error = Acknowledged(fd);
  if (error) {
    close(fd);
    return -error;
  }
  return fd;
}

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE OpenProgramStarts(void) {
  int fd = OpenSocket();
  if (fd < 0) {
    SetLastErrorFromErrno(-fd);
    return nullptr;
  }
  HANDLE h = InsertHandle(std::make_shared<ProgramStarts>(fd));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

int WaitProgramStarts(HANDLE starts, HANDLE stop, DWORD* ids, int room, DWORD ms) {
  std::shared_ptr<ProgramStarts> source = ObjectOf<ProgramStarts>(starts);
  if (!source || !ids || room <= 0) {
    if (source) SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::shared_ptr<KernelObject> waker;  // held: its descriptor lives as long
  int wakeFd = -1;
  if (stop) {
    waker = ObjectOf<KernelObject>(stop);
    if (!waker) return -1;
    wakeFd = waker->SignalFd();
    // With no descriptor to be had, the stop is looked at between short waits.
    if (wakeFd < 0) {
      if (waker->Wait(0) == WAIT_OBJECT_0) return 0;
      ms = std::min<DWORD>(ms, 50);
    }
  }
  struct pollfd p[2] = {{source->fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int ready = poll(p, wakeFd >= 0 ? 2 : 1, ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
  if (ready < 0 && errno == EINTR) return 0;
  if (ready < 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  if (ready == 0) CountWaitRunOut(ms);
  if (ready == 0 || (p[1].revents & POLLIN)) return 0;
  if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL) && !(p[0].revents & POLLIN)) {
    SetLastError(ERROR_BROKEN_PIPE);
    return -1;
  }
  // One call takes all that is queued, up to kBatch messages: a wake on a
  // busy machine costs a poll and a read, besides the starts themselves.
  constexpr unsigned kBatch = 16;
  alignas(nlmsghdr) unsigned char in[kBatch][1024];
  iovec parts[kBatch];
  mmsghdr messages[kBatch];
  int count = 0;
  while (count < room) {
    const unsigned asked = std::min<unsigned>(kBatch, static_cast<unsigned>(room - count));
    for (unsigned i = 0; i < asked; ++i) {
      parts[i] = {in[i], sizeof in[i]};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    int got = recvmmsg(source->fd(), messages, asked, MSG_DONTWAIT, nullptr);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) break;
      // ENOBUFS: events were dropped, so some starts were never told.
      SetLastErrorFromErrno(errno);
      return -1;
    }
    for (int i = 0; i < got; ++i) {
      if (messages[i].msg_len == 0) {
        SetLastError(ERROR_BROKEN_PIPE);
        return -1;
      }
      size_t left = messages[i].msg_len;
      for (nlmsghdr* h = reinterpret_cast<nlmsghdr*>(in[i]); NLMSG_OK(h, left) && count < room;
           h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_len < kMessage) continue;
        proc_event e;
        memcpy(&e, reinterpret_cast<unsigned char*>(h) + kEvent, sizeof e);
        if (e.what != proc_event::PROC_EVENT_EXEC) continue;
        ids[count++] = static_cast<DWORD>(e.event_data.exec.process_tgid);
      }
    }
    // Fewer than asked: the queue is empty, and an empty read would only say so.
    if (static_cast<unsigned>(got) < asked) break;
  }
  return count;
}

void QvSetProgramStartsAbsent(bool on) { absent = on; }

int QvProgramStartMessages(HANDLE starts, unsigned* kinds, DWORD* ids, int room, DWORD ms) {
  std::shared_ptr<ProgramStarts> source = ObjectOf<ProgramStarts>(starts);
  if (!source) return -1;
  struct pollfd p = {source->fd(), POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(ms)) < 0) return -1;
  int count = 0;
  alignas(nlmsghdr) unsigned char in[4096];
  for (ssize_t n; count < room && (n = recv(source->fd(), in, sizeof in, MSG_DONTWAIT)) > 0;) {
    size_t left = static_cast<size_t>(n);
    for (nlmsghdr* h = reinterpret_cast<nlmsghdr*>(in); NLMSG_OK(h, left) && count < room; h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_len < kMessage) continue;
      proc_event e;
      memcpy(&e, reinterpret_cast<unsigned char*>(h) + kEvent, sizeof e);
      kinds[count] = e.what;
      ids[count++] = e.what == proc_event::PROC_EVENT_EXEC ? static_cast<DWORD>(e.event_data.exec.process_tgid) : 0;
    }
  }
  return count;
}

void QvCloseProgramStarts(void) {
  {
    std::lock_guard<std::mutex> g(openLock);
    for (ProgramStarts* s : opened) {
      // Its number now names another file, as after a close and a reuse.
      int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (other < 0) continue;
      dup3(other, s->fd(), O_CLOEXEC);
      close(other);
    }
  }
  // A poll already asleep holds the old socket, which a lost stream's error
  // would wake; here the exec event of a start of its own does.
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  pid_t child;
  if (posix_spawn(&child, program, nullptr, nullptr, argv, environ) == 0) waitpid(child, nullptr, 0);
}
