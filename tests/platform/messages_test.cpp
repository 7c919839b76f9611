// Texts of the error codes: each failure of the layer that a user may be
// shown reads as what went wrong.
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "platform/win.h"
#include "tests/support/scratch.h"

namespace {

std::string TextOf(DWORD code, DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) {
  char buf[256];
  DWORD n = FormatMessageA(flags, nullptr, code, 0, buf, sizeof buf, nullptr);
  return std::string(buf, n);
}

DWORD ErrorOfOpen(const std::string& name, DWORD access, DWORD disposition) {
  SetLastError(ERROR_SUCCESS);
  HANDLE h = CreateFileA(name.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

using Messages = qvtest::Scratch;

TEST_F(Messages, RealFailuresHaveTheirTexts) {
  Put(Path("held"), "x");
  HANDLE held = CreateFileA(Path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // A socket's name does not open as a file (ENXIO): no Win32 code means that.
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un at{};
  at.sun_family = AF_UNIX;
  ASSERT_LT(Path("sock").size(), sizeof at.sun_path);
  strcpy(at.sun_path, Path("sock").c_str());
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&at), sizeof at));
  struct Case {
    const char* name;
    DWORD code;
    const char* text;
  } cases[] = {
      {"missing file", ErrorOfOpen(Path("none"), GENERIC_READ, OPEN_EXISTING), "No such file.\r\n"},
      {"missing folder", ErrorOfOpen(Path("none/data.txt"), GENERIC_WRITE, CREATE_ALWAYS),
       "No such folder, or a part of the path is not a folder.\r\n"},
      {"a folder", ErrorOfOpen(dir_, GENERIC_READ, OPEN_EXISTING), "Permission denied.\r\n"},
      {"held open", ErrorOfOpen(Path("held"), GENERIC_READ, OPEN_EXISTING),
       "The file is in use by another process.\r\n"},
      {"a socket", ErrorOfOpen(Path("sock"), GENERIC_READ, OPEN_EXISTING), "No such device or address.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, TextOf(c.code)) << c.name << ", code " << c.code;
  CloseHandle(held);
  close(sock);

  HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, full);
  DWORD done = 0;
  EXPECT_FALSE(WriteFile(full, "x", 1, &done, nullptr));
  EXPECT_EQ("No space left on the device.\r\n", TextOf(GetLastError()));
  CloseHandle(full);
}

TEST(MessageTexts, FormsAndFailures) {
  // A width drops the line break, as on Windows.
  EXPECT_EQ("Permission denied.",
            TextOf(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | 80));

  char small[8];
  EXPECT_EQ(0u,
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, sizeof small, nullptr));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  // Exactly the room for the text, its line break and the NUL.
  char exact[sizeof "Permission denied.\r\n"];
  EXPECT_EQ(sizeof exact - 1,
            FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, exact, sizeof exact, nullptr));

  char buf[64];
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7654321, 0, buf, sizeof buf, nullptr));
  EXPECT_EQ((DWORD)ERROR_MR_MID_NOT_FOUND, GetLastError());
  // Only the system's table into the caller's buffer is there.
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "x", 0, 0, buf, sizeof buf, nullptr));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                               ERROR_ACCESS_DENIED, 0, buf, sizeof buf, nullptr));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

TEST_F(Messages, FullPathNames) {
  char saved[4096];
  ASSERT_NE(nullptr, getcwd(saved, sizeof saved));
  ASSERT_EQ(0, mkdir(Path("sub").c_str(), 0700));
  ASSERT_EQ(0, chdir(Path("sub").c_str()));
  std::string here = Path("sub");
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"data.txt", here + "/data.txt"},     {"./data.txt", here + "/data.txt"},
      {"../data.txt", dir_ + "/data.txt"},  {"a//b/./../data.txt", here + "/a/data.txt"},
      {"/etc/../tmp/x", "/tmp/x"},          {"/..", "/"},
      {"odd\n name", here + "/odd\n name"},
  };
  for (const Case& c : cases) {
    char buf[4096];
    LPSTR part = nullptr;
    DWORD n = GetFullPathNameA(c.name, sizeof buf, buf, &part);
    EXPECT_EQ(c.expected.size(), n) << c.name;
    EXPECT_EQ(c.expected, std::string(buf)) << c.name;
  }
  // Too small a buffer: the size needed, NUL included, and nothing written.
  char tiny[4] = "abc";
  EXPECT_EQ(here.size() + sizeof "/data.txt", GetFullPathNameA("data.txt", sizeof tiny, tiny, nullptr));
  EXPECT_STREQ("abc", tiny);
  LPSTR part = nullptr;
  char buf[4096];
  GetFullPathNameA("data.txt", sizeof buf, buf, &part);
  EXPECT_STREQ("data.txt", part);
  EXPECT_EQ(0u, GetFullPathNameA("", sizeof buf, buf, nullptr));
  ASSERT_EQ(0, chdir(saved));
}

}  // namespace
