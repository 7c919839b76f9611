// Registered messages and HWND_BROADCAST across the user's processes. Each
// process that has shown a dialog listens on a socket "win-PID" in the
// user's runtime folder; a broadcast connects to every other one, checks
// that the same user listens there, and sends the message. A registered
// message travels by its name, since its number is this process's own.
#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/linux_kernel/runtime.h"
#include "platform/qt/processes.h"

namespace qv {
namespace {

const UINT kFirstAtom = 0xC000;  // registered messages: 0xC000 to 0xFFFF
const UINT kLastAtom = 0xFFFF;
const uint32_t kMagic = 0x51564D31;  // "QVM1"

struct Packet {
  uint32_t magic;
  uint32_t msg;  // 0 for a registered message: see name
  uint64_t wp;
  int64_t lp;
  char name[256];
};

struct Registry {
  std::mutex lock;
  std::map<std::string, UINT> atoms;  // folded name -> number
  std::map<UINT, std::string> names;
  std::string socketPath;  // ours, once listening
  pid_t listener = 0;      // the process that made it (not a forked child)
  ~Registry() {
    if (listener == getpid() && !socketPath.empty()) unlink(socketPath.c_str());
  }
};

Registry& R() {
  static Registry r;  // unlinks our socket at exit
  return r;
}

std::string Fold(const char* name) { return FoldedAscii(name); }

bool SameUser(int fd) {
  struct ucred cred = {};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

BOOL PostLocal(UINT msg, WPARAM wp, LPARAM lp) {
  std::vector<HWND> tops;
  EnumWindows(
      [](HWND h, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tops));
  for (HWND h : tops) PostMessageA(h, msg, wp, lp);
  return TRUE;
}

void Receive(int listener) {
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  Packet p;
  struct pollfd pf = {fd, POLLIN, 0};
  // A peer that connects and says nothing holds us up briefly only.
  bool got =
      SameUser(fd) && poll(&pf, 1, 500) == 1 && recv(fd, &p, sizeof p, MSG_DONTWAIT) == sizeof p && p.magic == kMagic;
  close(fd);
  if (!got) return;
  UINT msg = p.msg;
  if (msg == 0) {
    p.name[sizeof p.name - 1] = 0;
    std::lock_guard<std::mutex> g(R().lock);
    auto it = R().atoms.find(p.name);
    if (it == R().atoms.end()) return;  // a name this process never registered
    msg = it->second;
  }
  PostLocal(msg, static_cast<WPARAM>(p.wp), static_cast<LPARAM>(p.lp));
}

// A socket whose process has gone refuses connections; it is taken away if
// it is ours to take.
void DropStale(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid()) unlink(path.c_str());
}

bool Address(const std::string& path, sockaddr_un* a) {
  memset(a, 0, sizeof *a);
  a->sun_family = AF_UNIX;
  if (path.size() >= sizeof a->sun_path) return false;
  memcpy(a->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void SendTo(const std::string& path, const Packet& p) {
  sockaddr_un a;
  if (!Address(path, &a)) return;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (errno == ECONNREFUSED) DropStale(path);
  } else if (SameUser(fd)) {
    send(fd, &p, sizeof p, MSG_NOSIGNAL);
  }
  close(fd);
}

}  // namespace

BOOL Broadcast(UINT msg, WPARAM wp, LPARAM lp) {
  Packet p = {};
  p.magic = kMagic;
  p.msg = msg;
  p.wp = wp;
  p.lp = lp;
  if (msg >= kFirstAtom) {
    std::lock_guard<std::mutex> g(R().lock);
    auto it = R().names.find(msg);
    if (it == R().names.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    p.msg = 0;
    strncpy(p.name, it->second.c_str(), sizeof p.name - 1);
  }
  std::string folder;
  DWORD error = 0;
  if (RuntimeFolder(&folder, &error)) {
    std::string self = "win-" + std::to_string(getpid());
    if (DIR* d = opendir(folder.c_str())) {
      std::vector<std::string> peers;
      while (dirent* e = readdir(d))
        if (strncmp(e->d_name, "win-", 4) == 0 && self != e->d_name) peers.push_back(folder + "/" + e->d_name);
      closedir(d);
      for (const std::string& peer : peers) SendTo(peer, p);
    }
  }
  return PostLocal(msg, wp, lp);
}

void ListenForBroadcasts() {
  if (!qApp) return;
  {
    std::lock_guard<std::mutex> g(R().lock);
    if (R().listener == getpid()) return;
  }
  std::string folder;
  DWORD error = 0;
  if (!RuntimeFolder(&folder, &error)) return;
  std::string path = folder + "/win-" + std::to_string(getpid());
  sockaddr_un a;
  if (!Address(path, &a)) return;
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  DropStale(path);  // left by a process that had our id before us
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 16) != 0) {
    close(fd);
    return;
  }
  {
    std::lock_guard<std::mutex> g(R().lock);
    R().socketPath = path;
    R().listener = getpid();
  }
  auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
  QObject::connect(n, &QSocketNotifier::activated, n, [fd] { Receive(fd); });
}

}  // namespace qv

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name || strlen(name) >= sizeof(qv::Packet::name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  qv::Registry& r = qv::R();
  std::lock_guard<std::mutex> g(r.lock);
  std::string key = qv::Fold(name);
  auto it = r.atoms.find(key);
  if (it != r.atoms.end()) return it->second;
  UINT atom = qv::kFirstAtom + static_cast<UINT>(r.atoms.size());
  if (atom > qv::kLastAtom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  r.atoms[key] = atom;
  r.names[atom] = key;
  return atom;
}
