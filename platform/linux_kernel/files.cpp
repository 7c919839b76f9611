// Files over POSIX descriptors. Share mode 0 is an exclusive, non-blocking
// flock that an open of a regular file through the layer takes; flock belongs
// to the open file description, so it also keeps a second open in this very
// process out. An open that shares everything takes no lock.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux_kernel/errors.h"
#include "platform/linux_kernel/handles.h"

namespace qv {
namespace {

// Reads of a regular file are served from a block read ahead, so that a
// reader that asks for one byte at a time costs no system call per byte. The
// descriptor stands ahead of what the caller has seen by the unread part;
// Unread puts it back before anything else looks at or moves the position.
class File : public KernelObject {
 public:
  File(int fd, bool buffered) : fd_(fd), buffered_(buffered) {}
  ~File() override {
    Forget();
    close(fd_);
  }
  // The name to remove at close, in its folder (a descriptor, so that a
  // change of the current folder meanwhile removes the right one).
  void DeleteOnClose(int folder, const std::string& leaf) {
    folder_ = folder;
    leaf_ = leaf;
  }
  int fd() const { return fd_; }
  bool buffered() const { return buffered_; }

  std::mutex lock;  // one user of the buffer and the position at a time
  static constexpr size_t kBlock = 64 * 1024;
  std::unique_ptr<char[]> block;
  size_t at = 0, end = 0;
  off_t ahead = 0;  // the descriptor's position while a block is held

  // The bytes read ahead and not yet handed out go back to the file.
  bool Unread() {
    if (at == end) return true;
    off_t back = static_cast<off_t>(end - at);
    at = end = 0;
    return lseek(fd_, -back, SEEK_CUR) >= 0;
  }

 private:
  // Only while the name is still this file's: whoever has put another file
  // there since keeps it. The lock is still ours here, so nobody who locks
  // this inode after us can take its name for theirs.
  void Forget() {
    if (folder_ < 0) return;
    struct stat mine, there;
    if (fstat(fd_, &mine) == 0 && fstatat(folder_, leaf_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
      unlinkat(folder_, leaf_.c_str(), 0);
    close(folder_);
  }

  int fd_;
  bool buffered_;
  int folder_ = -1;
  std::string leaf_;
};

BOOL Fail(int err) {
  SetLastErrorFromErrno(err);
  return FALSE;
}

// The device failed (EIO): a read fault or a write fault, as Windows tells them.
BOOL FailReading(int err) {
  SetLastErrorFromErrno(err, {{EIO, ERROR_READ_FAULT}});
  return FALSE;
}
BOOL FailWriting(int err) {
  SetLastErrorFromErrno(err, {{EIO, ERROR_WRITE_FAULT}});
  return FALSE;
}

// O_NONBLOCK keeps a FIFO or device from hanging the open; it is cleared
// again before anyone reads or writes.
int OpenNonBlocking(const char* name, int flags, mode_t mode = 0) {
  int fd;
  do fd = open(name, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

// The source of a move, opened to give it the target's permission bits: -1
// with errno ENOENT when there is no such name; -1 also for a link (the link
// itself is what goes), for what is no regular file and for one we may not
// read, which can still be renamed.
int OpenForMove(const char* name) {
  int fd = OpenNonBlocking(name, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

std::string FolderOf(const char* name) {
  std::string n(name);
  size_t slash = n.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return n.substr(0, slash);
}

bool SyncFolder(const std::string& folder) {
  int fd = OpenNonBlocking(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL;  // some filesystems cannot sync folders
  close(fd);
  return ok;
}

// No write bit (root included, as the read-only attribute binds every user on
// Windows), or one that the caller may not write.
bool ReadOnly(const char* name, const struct stat& st) {
  return S_ISREG(st.st_mode) && ((st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0);
}

// The open flags of an access and a disposition, and whether the file is to be
// emptied; false (ERROR_INVALID_PARAMETER) for a disposition there is none of.
bool FlagsOf(DWORD access, DWORD disposition, int* flags, bool* empty) {
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) *flags = O_RDWR;
  else if (access & GENERIC_WRITE) *flags = O_WRONLY;
  else *flags = O_RDONLY;

  *empty = false;
  switch (disposition) {
    case CREATE_NEW:
      // Never through an existing name, a link (even a dangling one) included.
      *flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
    case CREATE_ALWAYS:
      *flags |= O_CREAT;
      *empty = true;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      *flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!(access & GENERIC_WRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      *empty = true;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  return true;
}

// The open itself; -1 with the error set.
int OpenNamed(const char* name, int flags) {
  int fd = OpenNonBlocking(name, flags, 0666);
  if (fd < 0) {
    int err = errno;
    struct stat folder;
    if (err == ENOENT && (stat(FolderOf(name).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
      SetLastError(ERROR_PATH_NOT_FOUND);  // the folder is missing, not just the file
    else                                   // a loop of links is no missing file: Windows tells it apart too
      SetLastErrorFromErrno(err, {{EEXIST, ERROR_FILE_EXISTS}, {ELOOP, ERROR_CANT_RESOLVE_FILENAME}});
  }
  return fd;
}

// What was opened is no folder, the lock of the share mode is ours, and then
// the file is emptied if asked; false with the error set.
bool TakeOpened(int fd, DWORD share, bool query, bool empty, struct stat* st) {
  if (fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Only a regular file is locked: a lock on a device or a FIFO would be one
  // that the whole machine shares. An open that shares everything takes none
  // and so is refused by none: a lock is only advisory here, and anyone who
  // may read a file may take one. Any other sharing is a shared lock:
  // exclusive opens still exclude it, and it excludes them.
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool locks = !query && S_ISREG(st->st_mode) && (share & all) != all;
  int rc = 0;
  while (locks && (rc = flock(fd, (share == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB)) < 0 && errno == EINTR) {
  }
  if (rc != 0) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  // Only now that the lock is ours may the file be emptied.
  if (empty && S_ISREG(st->st_mode) && ftruncate(fd, 0) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// As a new file takes its folder's inherited access on Windows: whoever may
// write the folder may open it (root gives it to the folder's owner), and
// nobody who may only read the folder. A group we cannot give it is none.
void TakeFolderAccess(int folder, int fd) {
  struct stat f;
  if (fstat(folder, &f) != 0) return;
  bool group = fchown(fd, geteuid() == 0 ? f.st_uid : static_cast<uid_t>(-1), f.st_gid) == 0;
  mode_t mode = 0600 | ((f.st_mode & S_IWGRP) && group ? 0060 : 0) | ((f.st_mode & S_IWOTH) ? 0006 : 0);
  if (fchmod(fd, mode) != 0) {
    // Still 0600 at most, as made: only its maker may open it.
  }
}

// An open that deletes the file at close: a lock file, whose name is all it
// means. So the name must denote a regular file of one link (a second link
// would outlive us, and lock whatever else it names), known before it is
// opened and never through a link; and after the lock the name must still
// denote what was locked, or the last holder removed it meanwhile and we open
// again. The folder's descriptor is handed to the file for the close.
int OpenToDelete(const char* name, int flags, DWORD share, bool empty, struct stat* st, int* folderOut,
                 std::string* leafOut) {
  std::string path(name), leaf = path.substr(path.find_last_of('/') + 1);
  int folder;
  do folder = open(FolderOf(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (folder < 0 && errno == EINTR);
  if (folder < 0) {
    SetLastErrorFromErrno(errno, {{ENOENT, ERROR_PATH_NOT_FOUND}});
    return -1;
  }
  const int access = flags & O_ACCMODE;
  for (int tries = 0; tries < 1000; ++tries) {
    struct stat there;
    int fd;
    bool made = false;
    if (fstatat(folder, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
      if (flags & O_EXCL) {
        SetLastError(ERROR_FILE_EXISTS);
        break;
      }
      if (!S_ISREG(there.st_mode) || there.st_nlink != 1) {
        SetLastError(ERROR_ACCESS_DENIED);
        break;
      }
      do fd = openat(folder, leaf.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      while (fd < 0 && errno == EINTR);
      if (fd < 0 && errno == ENOENT) continue;  // its last holder took it away
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
      SetLastErrorFromErrno(errno);
      break;
    } else {
      do fd = openat(folder, leaf.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      while (fd < 0 && errno == EINTR);
      if (fd < 0 && errno == EEXIST) continue;
      made = true;
    }
    if (fd < 0) {
      SetLastErrorFromErrno(errno);
      break;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_nlink != 1) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      break;
    }
    if (!TakeOpened(fd, share, false, false, st)) {
      close(fd);
      break;
    }
    if (fstatat(folder, leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(there, *st)) {
      close(fd);
      continue;
    }
    if (made) TakeFolderAccess(folder, fd);
    if (empty && ftruncate(fd, 0) != 0) {
      SetLastErrorFromErrno(errno);
      close(fd);
      break;
    }
    *folderOut = folder;
    *leafOut = leaf;
    return fd;
  }
  // Either an error was set above, or the name kept changing under us.
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_SHARING_VIOLATION);
  close(folder);
  return -1;
}

}  // namespace
}  // namespace qv

using namespace qv;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD attributes,
                   HANDLE) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags;
  bool empty;
  if (!FlagsOf(access, disposition, &flags, &empty)) return INVALID_HANDLE_VALUE;

  // A query-only open: O_PATH reads no data, so it needs no read permission,
  // never waits on a FIFO and keeps no lock from anyone.
  bool query = !(access & (GENERIC_READ | GENERIC_WRITE)) && disposition == OPEN_EXISTING;
  if (query) flags = O_PATH;

  struct stat st;
  int fd, folder = -1;
  std::string leaf;
  if (attributes & FILE_FLAG_DELETE_ON_CLOSE) {
    if (query) flags = O_RDONLY;
    SetLastError(ERROR_SUCCESS);
    fd = OpenToDelete(name, flags, share, empty, &st, &folder, &leaf);
    if (fd < 0) return INVALID_HANDLE_VALUE;
  } else {
    fd = OpenNamed(name, flags);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    if (!TakeOpened(fd, share, query, empty, &st)) {
      close(fd);
      return INVALID_HANDLE_VALUE;
    }
  }
  auto file = std::make_shared<File>(fd, S_ISREG(st.st_mode));
  if (folder >= 0) file->DeleteOnClose(folder, leaf);
  HANDLE h = InsertHandle(file);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

// The very file that h has open, whatever its name leads to now: through the
// descriptor's own entry in /proc, which names the open file and not a path.
HANDLE ReOpenFile(HANDLE original, DWORD access, DWORD share, DWORD) {
  std::shared_ptr<File> f = ObjectOf<File>(original);
  if (!f) return INVALID_HANDLE_VALUE;
  int flags;
  bool empty;
  if (!FlagsOf(access, OPEN_EXISTING, &flags, &empty)) return INVALID_HANDLE_VALUE;
  bool query = !(access & (GENERIC_READ | GENERIC_WRITE));
  if (query) flags = O_PATH;
  const std::string self = "/proc/self/fd/" + std::to_string(f->fd());
  int fd = OpenNonBlocking(self.c_str(), flags);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (!TakeOpened(fd, share, query, false, &st)) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = InsertHandle(std::make_shared<File>(fd, S_ISREG(st.st_mode)));
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE h, LPVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED) {
  if (done) *done = 0;
  std::shared_ptr<File> f = ObjectOf<File>(h);
  if (!f) return FALSE;
  if (count && !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(f->lock);
  char* to = static_cast<char*>(buf);
  DWORD total = 0;
  while (total < count) {
    if (f->at < f->end) {
      size_t n = std::min<size_t>(f->end - f->at, count - total);
      memcpy(to + total, f->block.get() + f->at, n);
      f->at += n;
      total += static_cast<DWORD>(n);
      continue;
    }
    bool ahead = f->buffered() && count - total < File::kBlock;
    if (ahead && !f->block) f->block.reset(new char[File::kBlock]);
    char* into = ahead ? f->block.get() : to + total;
    ssize_t n = read(f->fd(), into, ahead ? File::kBlock : count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return FailReading(errno);
    }
    if (n == 0) break;  // end of file: fewer bytes than asked, and success
    if (ahead) {
      f->at = 0;
      f->end = static_cast<size_t>(n);
      f->ahead = lseek(f->fd(), 0, SEEK_CUR);
      if (f->ahead < 0) {  // cannot tell where the block ends: hand out nothing of it
        f->at = f->end = 0;
        if (done) *done = total;
        return Fail(errno);
      }
    } else {
      total += static_cast<DWORD>(n);
    }
  }
  if (done) *done = total;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buf, DWORD count, LPDWORD done, LPOVERLAPPED) {
  if (done) *done = 0;
  std::shared_ptr<File> f = ObjectOf<File>(h);
  if (!f) return FALSE;
  if (count && !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(f->lock);
  if (!f->Unread()) return Fail(errno);
  DWORD total = 0;
  while (total < count) {
    ssize_t n = write(f->fd(), static_cast<const char*>(buf) + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return FailWriting(errno);
    }
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  std::shared_ptr<File> f = ObjectOf<File>(h);
  if (!f) return INVALID_SET_FILE_POINTER;
  int whence;
  switch (method) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  int64_t offset = distanceHigh
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : static_cast<int64_t>(distance);
  std::lock_guard<std::mutex> hold(f->lock);
  // A move that lands inside the bytes read ahead keeps them: a line reader
  // that stepped back behind its line costs no system call.
  if (f->at < f->end && method == FILE_CURRENT && offset >= -static_cast<int64_t>(f->at) &&
      offset <= static_cast<int64_t>(f->end - f->at)) {
    int64_t now = static_cast<int64_t>(f->ahead) - static_cast<int64_t>(f->end - f->at) + offset;
    if (distanceHigh || static_cast<uint64_t>(now) < INVALID_SET_FILE_POINTER) {
      f->at = static_cast<size_t>(static_cast<int64_t>(f->at) + offset);
      if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(now) >> 32);
      SetLastError(ERROR_SUCCESS);
      return static_cast<DWORD>(static_cast<uint64_t>(now) & 0xFFFFFFFFu);
    }
  }
  if (!f->Unread()) {
    SetLastErrorFromErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  off_t before = lseek(f->fd(), 0, SEEK_CUR);
  off_t after = lseek(f->fd(), static_cast<off_t>(offset), whence);
  if (after < 0) {
    SetLastErrorFromErrno(errno, {{EINVAL, ERROR_NEGATIVE_SEEK}});
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the position must fit in the 32-bit result.
  if (!distanceHigh && static_cast<uint64_t>(after) >= INVALID_SET_FILE_POINTER) {
    if (before >= 0) lseek(f->fd(), before, SEEK_SET);
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(after) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<uint64_t>(after) & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE h) {
  std::shared_ptr<File> f = ObjectOf<File>(h);
  if (!f) return FALSE;
  if (fsync(f->fd()) != 0) return FailWriting(errno);
  return TRUE;
}

DWORD GetFileType(HANDLE h) {
  std::shared_ptr<File> f = ObjectOf<File>(h);
  if (!f) return FILE_TYPE_UNKNOWN;
  struct stat st;
  if (fstat(f->fd(), &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

BOOL GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
  std::shared_ptr<File> f = ObjectOf<File>(h);
  if (!f) return FALSE;
  struct stat st;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (fstat(f->fd(), &st) != 0) return Fail(errno);
  auto filetime = [](const struct timespec& t) {
    // 1601 to 1970, in seconds.
    uint64_t v =
        (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(v);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
  };
  memset(info, 0, sizeof *info);
  info->dwFileAttributes = S_ISDIR(st.st_mode)        ? FILE_ATTRIBUTE_DIRECTORY
                           : (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY
                                                      : FILE_ATTRIBUTE_NORMAL;
  info->ftLastAccessTime = filetime(st.st_atim);
  info->ftLastWriteTime = filetime(st.st_mtim);
  uint64_t dev = static_cast<uint64_t>(st.st_dev);
  info->dwVolumeSerialNumber = static_cast<DWORD>(dev ^ (dev >> 32));
  uint64_t size = static_cast<uint64_t>(st.st_size);
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  uint64_t ino = static_cast<uint64_t>(st.st_ino);
  info->nFileIndexHigh = static_cast<DWORD>(ino >> 32);
  info->nFileIndexLow = static_cast<DWORD>(ino);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from || !to || !*from || !*to) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // No lock is asked of either name: a rename leaves those who have the
  // target open reading the file they opened, and a lock that anyone who may
  // read the file can take must not stop the owner's save.
  int source = OpenForMove(from);
  if (source == -1 && errno == ENOENT) return Fail(errno);
  struct stat st;
  if (lstat(to, &st) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
      if (source >= 0) close(source);
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    if (S_ISDIR(st.st_mode) || ReadOnly(to, st)) {
      if (source >= 0) close(source);
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (S_ISREG(st.st_mode) && source >= 0 && fchmod(source, st.st_mode & 0777) != 0) {
      int err = errno;
      close(source);
      return Fail(err);
    }
  }
  // Without the replace flag a name that appeared since the test above must
  // still not be overwritten.
  int rc = (flags & MOVEFILE_REPLACE_EXISTING) ? rename(from, to) : link(from, to);
  int err = errno;
  if (rc == 0 && !(flags & MOVEFILE_REPLACE_EXISTING)) unlink(from);
  if (source >= 0) close(source);
  if (rc != 0) return Fail(err);
  if (flags & MOVEFILE_WRITE_THROUGH) {
    std::string a = FolderOf(from), b = FolderOf(to);
    bool ok = SyncFolder(b);
    if (a != b) ok = SyncFolder(a) && ok;
    if (!ok) return Fail(errno);
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  if (lstat(name, &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(name) != 0) return Fail(errno);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  struct stat st;
  if (!name || !*name || lstat(name, &st) != 0) {
    SetLastError(name && *name ? ErrorFromErrno(errno) : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISLNK(st.st_mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return ReadOnly(name, st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

DWORD FileLockHolderProcessId(LPCSTR name) {
  struct stat st;
  if (!name || lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  // The kernel's list of locks names the process that took each, by the
  // device and inode it is on: the name itself is never opened.
  FILE* locks = fopen("/proc/locks", "re");
  if (!locks) return 0;
  char line[256];
  DWORD holder = 0;
  while (!holder && fgets(line, sizeof line, locks)) {
    char kind[16], mode[16];
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" before its kind.
    if (sscanf(line, "%*d: %15s %*15s %15s %ld %x:%x:%llu", kind, mode, &pid, &major, &minor, &inode) != 6) continue;
    if (strcmp(kind, "FLOCK") != 0 || pid <= 0) continue;
    if (major == major(st.st_dev) && minor == minor(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino))
      holder = static_cast<DWORD>(pid);
  }
  fclose(locks);
  return holder;
}
