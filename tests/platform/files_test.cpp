#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/win.h"
#include "tests/support/linux/open_files.h"
#include "tests/support/scratch.h"

namespace {

// The share mode is 0, the strictest one; tests that need sharing call CreateFileA themselves.
HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
  return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Compared before and after a run of opens and closes to find descriptors left behind.
size_t OpenDescriptors() { return qvtest::OpenFileNumbers().size(); }

// A child process that holds the file open through the layer until told to
// let go; it reports through pipes, so nothing is timed.
class Holder {
 public:
  // Returns only after the child has reported its open, so opened() is settled and, when it is
  // true, the file is held from here until Release.
  Holder(const std::string& path, DWORD access, DWORD disposition) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Each side closes the ends it does not use. If the child kept its copy of down[1], its read
      // below would never see the end of the pipe when the parent goes away.
      close(up[0]);
      close(down[1]);
      HANDLE h = Open(path, access, disposition);
      char ok = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
      // _exit leaves at once, without the exit handlers and buffered output that the child copied
      // from the test program.
      if (write(up[1], &ok, 1) != 1) _exit(3);
      char c;
      if (read(down[0], &c, 1) < 0) _exit(4);  // the parent writes, or goes
      CloseHandle(h);
      // The exit code repeats the result for Release: 0 when the file was open, 2 when the open
      // was refused.
      _exit(ok == 'y' ? 0 : 2);
    }
    // With the parent's write end closed, a child that dies before reporting gives a read of 0
    // bytes, and opened_ stays false instead of the parent waiting forever.
    close(up[1]);
    close(down[0]);
    release_ = down[1];
    char ok = 0;
    opened_ = read(up[0], &ok, 1) == 1 && ok == 'y';
    close(up[0]);
  }
  ~Holder() { Release(); }
  bool opened() const { return opened_; }
  // Lets the child go and returns its exit code, or -1 when there is no child or it was ended by a
  // signal. Clearing pid_ makes a second call harmless, which the destructor relies on after a
  // test has called Release itself.
  int Release() {
    if (pid_ <= 0) return -1;
    char c = 'x';
    // A child that cannot be told is killed, so that waitpid below does not wait for one that
    // never ends.
    if (write(release_, &c, 1) != 1) kill(pid_, SIGKILL);
    close(release_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool opened_ = false;
};

class Files : public qvtest::Scratch {};

TEST_F(Files, ShareModeZeroAcrossProcesses) {
  std::string p = Path("shared");
  Put(p, "held by another");
  {
    Holder other(p, GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(other.opened());
    // Reading, emptying and open-or-create are each tried against the holder; the exclusion must
    // not depend on what the newcomer wants to do.
    struct {
      DWORD access, disposition;
    } tries[] = {{GENERIC_READ, OPEN_EXISTING},
                 {GENERIC_WRITE, CREATE_ALWAYS},
                 {GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING},
                 {GENERIC_WRITE, OPEN_ALWAYS}};
    for (const auto& t : tries) {
      // Cleared each round, so that the sharing error of the round before cannot pass for this
      // one's.
      SetLastError(0);
      HANDLE h = Open(p, t.access, t.disposition);
      EXPECT_EQ(INVALID_HANDLE_VALUE, h);
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // CREATE_ALWAYS and TRUNCATE_EXISTING were both among the tries: the file may be emptied only
    // after the open has won its turn, never as part of trying.
    EXPECT_EQ("held by another", Get(p)) << "a refused emptying open empties nothing";
    EXPECT_EQ(0, other.Release());
  }
  // The holder has been waited for, so its hold is gone and the same open must now succeed.
  HANDLE h = Open(p, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // And the other way round: while we hold it, the child cannot open it.
  Holder child(p, GENERIC_WRITE, CREATE_ALWAYS);
  EXPECT_FALSE(child.opened());
  // 2 is the child's code for a refused open; it shows that the child ran and was turned down, not
  // that it crashed.
  EXPECT_EQ(2, child.Release());
  CloseHandle(h);
  EXPECT_EQ("held by another", Get(p));
}

// Two opens in one process must exclude each other as well. A lock owned by the process as a whole
// would let the second one through.
TEST_F(Files, ShareModeZeroWithinTheProcess) {
  std::string p = Path("x");
  Put(p, "abc");
  HANDLE a = Open(p, GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, a);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(p, GENERIC_READ, OPEN_EXISTING));
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(p, GENERIC_WRITE, CREATE_ALWAYS));
  EXPECT_EQ("abc", Get(p));
  // Through another name of the same file as well.
  ASSERT_EQ(0, symlink(p.c_str(), Path("link").c_str()));
  // The hold belongs to the file and not to the name it was opened by. The same link opens once
  // the first handle is closed, so the link itself is not what was refused.
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(Path("link"), GENERIC_READ, OPEN_EXISTING));
  EXPECT_TRUE(CloseHandle(a));
  HANDLE b = Open(Path("link"), GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(INVALID_HANDLE_VALUE, b);
  CloseHandle(b);
}

TEST_F(Files, SharedOpensExcludeOnlyExclusiveOnes) {
  std::string p = Path("s");
  Put(p, "s");
  // Lets others read but not write; two such readers fit together.
  auto Shared = [&] {
    return CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  HANDLE a = Shared(), b = Shared();
  EXPECT_NE(INVALID_HANDLE_VALUE, a);
  EXPECT_NE(INVALID_HANDLE_VALUE, b);
  // An exclusive open fails while shared readers are there, and below a shared one fails while the
  // exclusive handle is open: the order of arrival does not matter.
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(p, GENERIC_READ, OPEN_EXISTING));
  CloseHandle(a);
  CloseHandle(b);
  HANDLE x = Open(p, GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(INVALID_HANDLE_VALUE, x);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Shared());
  CloseHandle(x);
}

// One row per disposition and starting state. The error column is compared only for refused opens,
// and a refusal must also leave the file as it was: "abc" when it existed, no file when it did
// not.
TEST_F(Files, Dispositions) {
  struct Case {
    const char* what;
    DWORD access, disposition;
    bool existed, opens;
    DWORD error;
    const char* after;  // null: no file
  } cases[] = {
      {"open existing, missing", GENERIC_READ, OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"open existing", GENERIC_READ, OPEN_EXISTING, true, true, 0, "abc"},
      {"create always, missing", GENERIC_WRITE, CREATE_ALWAYS, false, true, 0, ""},
      {"create always, existing", GENERIC_WRITE, CREATE_ALWAYS, true, true, 0, ""},
      {"truncate existing", GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING, true, true, 0, ""},
      {"truncate, missing", GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND,
       nullptr},
      {"truncate without write", GENERIC_READ, TRUNCATE_EXISTING, true, false, ERROR_INVALID_PARAMETER, "abc"},
      {"create new, existing", GENERIC_WRITE, CREATE_NEW, true, false, ERROR_FILE_EXISTS, "abc"},
      {"create new", GENERIC_WRITE, CREATE_NEW, false, true, 0, ""},
      {"open always, existing", GENERIC_WRITE, OPEN_ALWAYS, true, true, 0, "abc"},
      {"open always, missing", GENERIC_WRITE, OPEN_ALWAYS, false, true, 0, ""},
      {"unknown disposition", GENERIC_READ, 99, true, false, ERROR_INVALID_PARAMETER, "abc"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name for each row, d0, d1 and so on, so that no row finds the file of another.
    std::string p = Path("d" + std::to_string(n++));
    if (c.existed) Put(p, "abc");
    // A value that no row expects: a refusal that sets no error is noticed.
    SetLastError(12345);
    HANDLE h = Open(p, c.access, c.disposition);
    EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE);
    if (!c.opens) {
      EXPECT_EQ(c.error, GetLastError());
    }
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    struct stat st;
    // A null after means that the name must not exist, so a refused open may not leave an empty
    // file behind.
    EXPECT_EQ(c.after != nullptr, stat(p.c_str(), &st) == 0);
    if (c.after) {
      EXPECT_EQ(c.after, Get(p));
    }
  }
}

// Tries each access with each disposition on the scratch folder itself. Reading with
// TRUNCATE_EXISTING is already a bad request without the folder, so only its failure is checked
// and not its error.
TEST_F(Files, FolderDoesNotOpenAsAFile) {
  for (DWORD access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE})
    for (DWORD disp : {OPEN_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
      HANDLE h = Open(dir_, access, disp);
      EXPECT_EQ(INVALID_HANDLE_VALUE, h) << access << " " << disp;
      if (access != GENERIC_READ || disp != TRUNCATE_EXISTING) {  // that one is refused as asked
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
      }
    }
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open("", GENERIC_READ, OPEN_EXISTING));
  // A missing folder on the way and a missing last name have different errors, and callers can
  // tell them apart: "no/such/folder" lacks its parents, "missing" only itself.
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(Path("no/such/folder"), GENERIC_WRITE, CREATE_ALWAYS));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(Path("missing"), GENERIC_READ, OPEN_EXISTING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

// A plain POSIX open of a fifo for reading waits for a writer. There is none here, so the test
// would hang if the layer opened it that way.
TEST_F(Files, FifoOpensWithoutHanging) {
  std::string p = Path("fifo");
  ASSERT_EQ(0, mkfifo(p.c_str(), 0600));
  HANDLE h = Open(p, GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// A loop of links, or a chain longer than the kernel follows, is no missing file.
TEST_F(Files, LoopOfLinksIsToldAsSuch) {
  ASSERT_EQ(0, symlink("loop", Path("loop").c_str()));
  for (DWORD access : {DWORD(0), DWORD(GENERIC_READ)}) {
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(Path("loop"), access, OPEN_EXISTING)) << access;
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME), GetLastError()) << access;
  }
}

// The file looked at is the one read, whatever its name leads to meanwhile.
TEST_F(Files, ReopenReadsTheFileLookedAt) {
  std::string p = Path("program");
  Put(p, "looked at");
  HANDLE look = CreateFileA(p.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, look);
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0600));
  ASSERT_EQ(0, symlink("fifo", Path("link").c_str()));
  ASSERT_EQ(0, rename(Path("link").c_str(), p.c_str()));
  HANDLE h = ReOpenFile(look, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_DISK), GetFileType(h));
  char buf[32] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string("looked at"), std::string(buf, got));
  CloseHandle(h);
  CloseHandle(look);
  EXPECT_EQ(INVALID_HANDLE_VALUE, ReOpenFile(look, GENERIC_READ, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

// Windows handles are multiples of four. Staying positive as a LONG also keeps a real handle apart
// from INVALID_HANDLE_VALUE, which is -1.
TEST_F(Files, HandlesAreSmallMultiplesOfFour) {
  std::string p = Path("h");
  Put(p, "");
  HANDLE h = Open(p, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  EXPECT_EQ(0u, v % 4);
  EXPECT_GT(static_cast<LONG>(v), 0);
  EXPECT_LT(v, 1u << 24);
  CloseHandle(h);
}

TEST_F(Files, CloseReleasesTheDescriptorAndTheLock) {
  std::string p = Path("c");
  Put(p, "c");
  size_t before = OpenDescriptors();
  // Each round needs the lock of the one before to be gone, or its exclusive open fails; the count
  // afterwards shows that 200 rounds left no descriptor open.
  for (int i = 0; i < 200; ++i) {
    HANDLE h = Open(p, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << i;
    ASSERT_TRUE(CloseHandle(h));
  }
  EXPECT_EQ(before, OpenDescriptors());
}

TEST_F(Files, InvalidHandlesFailQuietly) {
  // The last two have the form of real handles, since 0x1234 and 4000 are multiples of four, but
  // nothing was opened under them.
  HANDLE bad[] = {INVALID_HANDLE_VALUE, nullptr, reinterpret_cast<HANDLE>(0x1234), reinterpret_cast<HANDLE>(4000)};
  for (HANDLE h : bad) {
    char buf[4] = "abc";
    // Not zero, so that the checks below prove the failed call wrote 0 to the count instead of
    // leaving it alone.
    DWORD done = 77;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, buf, 3, &done, nullptr));
    EXPECT_EQ(0u, done);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    done = 77;
    EXPECT_FALSE(WriteFile(h, buf, 3, &done, nullptr));
    EXPECT_EQ(0u, done);
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, 0, nullptr, FILE_BEGIN));
    EXPECT_FALSE(FlushFileBuffers(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_STREQ("abc", buf);
  }
}

TEST_F(Files, ExactByteCounts) {
  std::string p = Path("counts");
  HANDLE h = Open(p, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD done = 0;
  std::string big(100000, 'b');
  EXPECT_TRUE(WriteFile(h, big.data(), static_cast<DWORD>(big.size()), &done, nullptr));
  EXPECT_EQ(100000u, done);
  EXPECT_TRUE(WriteFile(h, "", 0, &done, nullptr));
  EXPECT_EQ(0u, done);
  // Ten bytes before the end of 100000 is 99990, so the read of 64 that follows can return only
  // 10.
  EXPECT_EQ(99990u, SetFilePointer(h, -10, nullptr, FILE_END));
  char buf[64];
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
  EXPECT_EQ(10u, done) << "fewer than asked near the end";
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
  EXPECT_EQ(0u, done) << "end of file: success with 0 bytes";
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  EXPECT_EQ(big, Get(p));

  HANDLE ro = Open(p, GENERIC_READ, OPEN_EXISTING);
  // The access asked for at the open is enforced later: a read-only handle refuses to write and a
  // write-only one to read.
  EXPECT_FALSE(WriteFile(ro, "x", 1, &done, nullptr));
  EXPECT_EQ(0u, done);
  CloseHandle(ro);
  HANDLE wo = Open(p, GENERIC_WRITE, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(wo, buf, 1, &done, nullptr));
  CloseHandle(wo);
}

// Reads are served from a block read ahead; what the caller sees of the
// file and of its position is as if every read went to the system.
TEST_F(Files, ReadAheadKeepsPositionsAndWrites) {
  std::string p = Path("ahead");
  std::string bytes;
  // Each run of 26 letters starts one further on, in a cycle of three: byte 0 is 'a', byte 26 is
  // 'b', byte 52 is 'c'. A read that is off by 26 bytes therefore shows, which a plain repeated
  // alphabet would hide.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 26 + (i / 26) % 3);
  Put(p, bytes);
  HANDLE h = Open(p, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // A move of 0 from the current place changes nothing and returns the position the caller is
  // meant to see.
  auto Here = [&] { return SetFilePointer(h, 0, nullptr, FILE_CURRENT); };
  // Returns just the bytes delivered, so a short read at the end compares as a shorter string.
  auto Read = [&](DWORD n) {
    std::string out(n, '\0');
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(h, &out[0], n, &done, nullptr));
    out.resize(done);
    return out;
  };
  EXPECT_EQ(bytes.substr(0, 1), Read(1));
  EXPECT_EQ(1u, Here());
  EXPECT_EQ(bytes.substr(1, 10), Read(10));
  EXPECT_EQ(11u, Here());
  // A write lands where the reader stands, not where the read-ahead ended.
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "XYZ", 3, &done, nullptr));
  // The expected text is changed in the same way, so the later reads and the last comparison with
  // the disk include the write.
  bytes.replace(11, 3, "XYZ");
  EXPECT_EQ(14u, Here());
  EXPECT_EQ(bytes.substr(14, 2), Read(2));
  // Steps back and forth inside what was read ahead, and beyond it.
  EXPECT_EQ(6u, SetFilePointer(h, -10, nullptr, FILE_CURRENT));
  // The reader stood at 16 after the last read, and 10 back is 6.
  EXPECT_EQ(bytes.substr(6, 4), Read(4));
  // Relative to 10, where the last read ended, so 100010. A move counted from the end of the
  // read-ahead block would land elsewhere.
  EXPECT_EQ(100010u, SetFilePointer(h, 100000, nullptr, FILE_CURRENT));
  EXPECT_EQ(bytes.substr(100010, 3), Read(3));
  EXPECT_EQ(5u, SetFilePointer(h, 5, nullptr, FILE_BEGIN));
  EXPECT_EQ(bytes.substr(5, 1), Read(1));
  // A read larger than the block, straddling what is buffered.
  EXPECT_EQ(bytes.substr(6, 150000), Read(150000));
  EXPECT_EQ(150006u, Here());
  EXPECT_EQ(199999u, SetFilePointer(h, -1, nullptr, FILE_END));
  // Only the last byte is left of the 10 asked for; the next read gets none and the position stays
  // at 200000.
  EXPECT_EQ(bytes.substr(199999), Read(10));
  EXPECT_EQ("", Read(10));
  EXPECT_EQ(200000u, Here());
  CloseHandle(h);
  EXPECT_EQ(bytes, Get(p));
}

// Replacing: a read-only target is refused as on Windows; what replaces a
// file takes its permission bits; a link at the target is replaced, not
// followed.
TEST_F(Files, MoveReplaceOfReadOnlyAndLinkedTargets) {
  std::string from = Path("from"), to = Path("to"), elsewhere = Path("elsewhere");
  Put(to, "old");
  // Without write permission the target counts as read-only, which the attribute check below
  // confirms before the move is tried.
  ASSERT_EQ(0, chmod(to.c_str(), 0444));
  Put(from, "new");
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(to.c_str()));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL), GetFileAttributesA(from.c_str()));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA(dir_.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("missing").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // A POSIX rename does not look at the target's own permission bits, so this refusal has to come
  // from the layer. Both files must survive it unchanged.
  EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ("old", Get(to));
  EXPECT_EQ("new", Get(from));
  // Writable again, so the move is allowed, and with a mode to recognise: the file that arrives
  // must end up with 0640.
  ASSERT_EQ(0, chmod(to.c_str(), 0640));
  EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  struct stat st;
  ASSERT_EQ(0, stat(to.c_str(), &st));
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(0640u, st.st_mode & 07777);
  Put(elsewhere, "not ours to change");
  ASSERT_EQ(0, chmod(elsewhere.c_str(), 0444));
  ASSERT_EQ(0, unlink(to.c_str()));
  ASSERT_EQ(0, symlink(elsewhere.c_str(), to.c_str()));
  // The attributes are those of the link itself. It points at a read-only file, and if it were
  // followed the move below would be refused.
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT), GetFileAttributesA(to.c_str()));
  Put(from, "newer");
  EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(std::filesystem::is_symlink(to));
  EXPECT_EQ("newer", Get(to));
  EXPECT_EQ("not ours to change", Get(elsewhere));
  // Neither the text nor the mode of the file behind the link may change: passing the new file's
  // permissions on must not go through the link either.
  ASSERT_EQ(0, stat(elsewhere.c_str(), &st));
  EXPECT_EQ(0444u, st.st_mode & 07777);
}

TEST_F(Files, FileTypes) {
  std::string p = Path("regular"), fifo = Path("fifo");
  Put(p, "x");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // The type comes from what was opened and not from its name: a regular file is a disk file,
  // /dev/null a character device and a fifo a pipe.
  struct {
    std::string path;
    DWORD type;
  } cases[] = {{p, FILE_TYPE_DISK}, {"/dev/null", FILE_TYPE_CHAR}, {fifo, FILE_TYPE_PIPE}};
  for (const auto& c : cases) {
    HANDLE h = Open(c.path, GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << c.path;
    EXPECT_EQ(c.type, GetFileType(h)) << c.path;
    CloseHandle(h);
  }
  EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_UNKNOWN), GetFileType(INVALID_HANDLE_VALUE));
}

// Linux's /dev/full opens normally and fails each write for lack of space, which gives a full disk
// without filling one. The count starts at 5 to show that the failure sets it to 0.
TEST_F(Files, WriteToAFullDevice) {
  HANDLE h = Open("/dev/full", GENERIC_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "/dev/full cannot be opened here";
  DWORD done = 5;
  EXPECT_FALSE(WriteFile(h, "abc", 3, &done, nullptr));
  EXPECT_EQ(0u, done);
  EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
  CloseHandle(h);
}

TEST_F(Files, FilePointerBeyondFourGigabytes) {
  std::string p = Path("sparse");
  HANDLE h = Open(p, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // High part 1 and low part 16 make 4 GiB + 16, or 4294967312. The call returns the low part and
  // hands the high one back through the pointer.
  LONG high = 1;
  EXPECT_EQ(16u, SetFilePointer(h, 16, &high, FILE_BEGIN));
  EXPECT_EQ(1, high);
  DWORD done;
  // One byte there moves the position to low part 17; the gap before it is not written, so the
  // file takes little room on most file systems.
  ASSERT_TRUE(WriteFile(h, "z", 1, &done, nullptr));
  high = 0;
  EXPECT_EQ(17u, SetFilePointer(h, 0, &high, FILE_CURRENT));
  EXPECT_EQ(1, high);
  // Without a high part the position must fit in 32 bits; it stays put.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, 0, nullptr, FILE_END));
  // The refused move must not have shifted anything: low part 17 and high part 1 as before.
  high = 0;
  EXPECT_EQ(17u, SetFilePointer(h, 0, &high, FILE_CURRENT));
  // 3 is none of the three starting points FILE_BEGIN, FILE_CURRENT and FILE_END.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, 0, nullptr, 3));
  EXPECT_EQ(0u, SetFilePointer(h, 0, nullptr, FILE_BEGIN));
  // One byte before the start of the file is refused with an error of its own.
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -1, nullptr, FILE_CURRENT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
  CloseHandle(h);
}

TEST_F(Files, MoveReplaces) {
  std::string from = Path("from"), to = Path("to");
  Put(from, "new");
  Put(to, "old");
  EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ("new", Get(to));
  EXPECT_FALSE(std::filesystem::exists(from));
  Put(from, "newer");
  // Without MOVEFILE_REPLACE_EXISTING an existing target stops the move; the same call with a free
  // name succeeds below.
  EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_EQ("new", Get(to));
  EXPECT_TRUE(MoveFileExA(from.c_str(), Path("fresh").c_str(), 0));
  EXPECT_EQ("newer", Get(Path("fresh")));
  EXPECT_FALSE(MoveFileExA(Path("missing").c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  std::filesystem::create_directory(Path("dir"));
  Put(from, "x");
  // Even with the replace flag a file does not take the place of a folder, and the source stays
  // where it was.
  EXPECT_FALSE(MoveFileExA(from.c_str(), Path("dir").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir")));
  EXPECT_EQ("x", Get(from));
}

// A rename leaves whoever holds the target reading the file they opened, and
// no lock, which anyone who may read a file can take, stops the owner's save.
TEST_F(Files, MoveReplacesOpenAndLockedFiles) {
  std::string from = Path("from"), to = Path("to");
  Put(from, "new");
  Put(to, "old");
  HANDLE target = CreateFileA(to.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, target);
  int locked = open(to.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, locked);
  ASSERT_EQ(0, flock(locked, LOCK_EX | LOCK_NB)) << "a second description locks as another process would";
  EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  EXPECT_EQ("new", Get(to));
  char old[4] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(target, old, 3, &got, nullptr));
  EXPECT_EQ(std::string("old"), std::string(old, got));
  CloseHandle(target);
  close(locked);
}

// Only a regular file is locked: a lock on a device would be one that every
// process of the machine shares, and a read that shares everything takes none.
TEST_F(Files, OnlyRegularFilesAreLockedAndFullSharingTakesNoLock) {
  std::string link = Path("zero");
  ASSERT_EQ(0, symlink("/dev/zero", link.c_str()));
  HANDLE a = Open(link, GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, a);
  HANDLE b = Open(link, GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(INVALID_HANDLE_VALUE, b) << "no lock landed on /dev/zero";
  int probe = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, probe);
  EXPECT_EQ(0, flock(probe, LOCK_EX | LOCK_NB));
  close(probe);
  CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);

  std::string p = Path("locked");
  Put(p, "x");
  int locked = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_LE(0, locked);
  ASSERT_EQ(0, flock(locked, LOCK_EX | LOCK_NB));
  HANDLE shared = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, shared);
  if (shared != INVALID_HANDLE_VALUE) CloseHandle(shared);
  HANDLE some = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, some) << "partial sharing is still a shared lock";
  if (some != INVALID_HANDLE_VALUE) CloseHandle(some);
  close(locked);
}

TEST_F(Files, Delete) {
  std::string p = Path("del");
  Put(p, "d");
  HANDLE h = Open(p, GENERIC_READ, OPEN_EXISTING);
  // The handle was opened without sharing, and still the removal succeeds: only the name goes
  // while the handle is open.
  EXPECT_TRUE(DeleteFileA(p.c_str())) << "as a rename, a removal leaves the holder its file";
  CloseHandle(h);
  EXPECT_FALSE(std::filesystem::exists(p));
  EXPECT_FALSE(DeleteFileA(p.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // Folders are refused and left in place; the error differs from that of a missing name.
  EXPECT_FALSE(DeleteFileA(dir_.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(std::filesystem::is_directory(dir_));
}

}  // namespace

// A file and a missing name are told apart when the current folder is changed.
TEST_F(Files, CurrentFolderRefusals) {
  // The current folder belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  char saved[4096];
  ASSERT_TRUE(getcwd(saved, sizeof saved));
  Put(Path("file"), "x");
  EXPECT_FALSE(SetCurrentDirectoryA(Path("file").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
  EXPECT_FALSE(SetCurrentDirectoryA(Path("missing").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  // Here a file stands where a folder is needed on the way, which gives the same error as naming
  // the file itself.
  EXPECT_FALSE(SetCurrentDirectoryA(Path("file/below").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
  EXPECT_FALSE(SetCurrentDirectoryA(""));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  char now[4096];
  ASSERT_TRUE(getcwd(now, sizeof now));
  // getcwd returns a path without links, so the scratch folder's path is resolved in the same way
  // before they are compared.
  EXPECT_EQ(std::filesystem::canonical(dir_).string(), now);
  ASSERT_TRUE(SetCurrentDirectoryA(saved));
}

namespace {

HANDLE OpenToDelete(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// A file deleted on close: gone with its handle; held, it keeps out every
// other exclusive open; a holder killed leaves it, and the next takes it up.
TEST_F(Files, DeleteOnClose) {
  const std::string lock = Path("data.txt.lock");
  HANDLE h = OpenToDelete(lock);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(Exists(lock));
  SetLastError(0);
  EXPECT_EQ(OpenToDelete(lock), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_EQ(FileLockHolderProcessId(lock.c_str()), (DWORD)getpid());
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(Exists(lock));
  EXPECT_EQ(FileLockHolderProcessId(lock.c_str()), 0u);

  // Another file put in its place meanwhile stays.
  h = OpenToDelete(lock);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_EQ(0, rename(lock.c_str(), Path("moved").c_str()));
  Put(lock, "theirs");
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(Get(lock), "theirs");
  EXPECT_TRUE(Exists(Path("moved")));
  ASSERT_EQ(0, unlink(lock.c_str()));

  pid_t pid = fork();
  if (pid == 0) {
    if (OpenToDelete(lock) == INVALID_HANDLE_VALUE) _exit(2);
    raise(SIGKILL);
  }
  ASSERT_GT(pid, 0);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(Exists(lock)) << "left by the killed holder";
  h = OpenToDelete(lock);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(Exists(lock));
}

// What is no regular file of one link is not opened, nor written through, nor removed.
TEST_F(Files, DeleteOnCloseRefusesWhatIsNoFileOfItsOwn) {
  const std::string lock = Path("data.txt.lock"), target = Path("target");
  Put(target, "keep");
  struct Case {
    const char* name;
    std::function<int()> plant;
  } cases[] = {
      {"a link", [&] { return symlink(target.c_str(), lock.c_str()); }},
      {"a dangling link", [&] { return symlink(Path("nothing").c_str(), lock.c_str()); }},
      {"a second link of a file", [&] { return link(target.c_str(), lock.c_str()); }},
      {"a FIFO", [&] { return mkfifo(lock.c_str(), 0600); }},
      {"a folder", [&] { return mkdir(lock.c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, c.plant()) << c.name;
    SetLastError(0);
    EXPECT_EQ(OpenToDelete(lock), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED) << c.name;
    struct stat st;
    EXPECT_EQ(0, lstat(lock.c_str(), &st)) << c.name << " is still there";
    EXPECT_EQ(Get(target), "keep") << c.name;
    EXPECT_FALSE(Exists(Path("nothing"))) << c.name;
    ASSERT_EQ(0, remove(lock.c_str())) << c.name;
  }
}

// Made by root in another user's folder, the file is that user's: a root
// holder killed leaves nothing the folder's owner cannot take up. A user who
// may only read the folder cannot open it at all.
TEST_F(Files, DeleteOnCloseGivesTheFileToTheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "other users need root";
  const uid_t owner = 65534, reader = 65533;
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
  const std::string folder = Path("theirs");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  ASSERT_EQ(0, chown(folder.c_str(), owner, owner));
  const std::string lock = folder + "/data.txt.lock";
  HANDLE h = OpenToDelete(lock);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct stat st;
  ASSERT_EQ(0, lstat(lock.c_str(), &st));
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // 0 opened, 1 sharing violation, 2 access denied, 3 anything else.
  auto as = [&](uid_t uid) {
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
      HANDLE mine = OpenToDelete(lock);
      DWORD err = GetLastError();
      if (mine != INVALID_HANDLE_VALUE) _exit(CloseHandle(mine) ? 0 : 3);
      _exit(err == ERROR_SHARING_VIOLATION ? 1 : err == ERROR_ACCESS_DENIED ? 2 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(as(owner), 1) << "the folder's owner waits for root";
  EXPECT_EQ(as(reader), 2) << "a reader of the folder cannot even open it";
  // As a killed holder leaves it.
  ASSERT_EQ(0, link(lock.c_str(), Path("kept").c_str()));
  EXPECT_TRUE(CloseHandle(h));
  ASSERT_EQ(0, link(Path("kept").c_str(), lock.c_str()));
  ASSERT_EQ(0, unlink(Path("kept").c_str()));
  EXPECT_EQ(as(reader), 2);
  EXPECT_EQ(as(owner), 0) << "the owner takes up what root left";
  EXPECT_FALSE(Exists(lock));
}

}  // namespace
