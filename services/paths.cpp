#include "services/paths.h"

#include <vector>

#include "platform/ascii.h"
#include "platform/win.h"
#include "rules/mydata.h"
#include "rules/patterns.h"
#include "services/errors.h"

namespace {

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i] == '\\' ? '/' : a[i], y = b[i] == '\\' ? '/' : b[i];
    if (FoldAscii(x) != FoldAscii(y)) return false;
  }
  return true;
}

// Windows gives the final path in its long form.
std::string WithoutLongPrefix(const std::string& path) {
  if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\\\" + path.substr(8);
  if (path.compare(0, 4, "\\\\?\\") == 0) return path.substr(4);
  return path;
}

// The path the open file finally has; empty, with the error set, when the
// system cannot tell.
std::string FinalPath(HANDLE h) {
  std::vector<char> buf(MAX_PATH);
  DWORD n = GetFinalPathNameByHandleA(h, buf.data(), (DWORD)buf.size(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleA(h, buf.data(), (DWORD)buf.size(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (n == 0 || n >= buf.size()) return std::string();
  return WithoutLongPrefix(std::string(buf.data(), n));
}

// What a file that is no regular file is, in words; empty for a regular file.
std::string KindOf(DWORD type) {
  switch (type) {
    case FILE_TYPE_DISK:
      return std::string();
    case FILE_TYPE_CHAR:
      return "a device";
    case FILE_TYPE_PIPE:
      return "a FIFO or a socket";
    default:
      return "a device or another special file";
  }
}

// The interpreter that a "#!" first line names, or empty for a file that is
// no such script (or that cannot be read, and so cannot be run as one).
// looked is the handle that reads nothing, on a file known to be regular.
std::string Interpreter(HANDLE looked, const std::string& file) {
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = ReOpenFile(looked, GENERIC_READ, all, 0);
  // Windows before Vista has no reopening, and no links to files either: the
  // name still leads where it did, unless changed since, which the type shows.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
    h = CreateFileA(file.c_str(), GENERIC_READ, all, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  char head[256];
  DWORD got = 0;
  bool read = GetFileType(h) == FILE_TYPE_DISK && ReadFile(h, head, sizeof head, &got, NULL);
  CloseHandle(h);
  if (!read || got < 2 || head[0] != '#' || head[1] != '!') return std::string();
  DWORD at = 2;
  while (at < got && (head[at] == ' ' || head[at] == '\t')) at++;
  DWORD end = at;
  while (end < got && head[end] != ' ' && head[end] != '\t' && head[end] != '\n' && head[end] != '\r') end++;
  std::string interpreter(head + at, end - at);
  return interpreter.empty() ? std::string("(none named)") : interpreter;
}

}  // namespace

Target LookAt(const std::string& given) {
  Target t;
  t.file = given;
  auto refuse = [&](const std::string& why) {
    Complain(why);
    t.refused = true;
    t.why = why;
    return t;
  };
  // A pattern names no one file: nothing is there to look at, and a file of
  // that very name would be matched by it anyway.
  if (IsPatternRule(given.c_str())) {
    t.note = given + " is a pattern: the rule holds every program whose path it matches";
    return t;
  }
  const std::string folder = given + " is a folder: a rule is for a program's file";
  // No access: only to learn what the name is, whoever may read it; the
  // system opens no device and waits on no FIFO for it.
  HANDLE h = CreateFileA(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (IsFolder(given.c_str())) return refuse(folder);
    if (err == ERROR_CANT_RESOLVE_FILENAME)
      return refuse(given + " is a loop of links, or a chain of links too long to follow: it leads to no file");
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      t.note = "no file is at " + given + " now; the rule holds for a program put there later";
    else t.note = "could not look at " + given + " (" + ErrorText(err) + "); the rule is for that path as given";
    return t;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool isFolder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const std::string kind = isFolder ? std::string() : KindOf(GetFileType(h));
  std::string final = isFolder ? std::string() : FinalPath(h);
  DWORD err = GetLastError();
  auto done = [&](const Target& result) {
    CloseHandle(h);
    return result;
  };
  if (isFolder) return done(refuse(folder));
  const bool moved = !final.empty() && !SameName(final, given);
  if (!kind.empty())
    return done(refuse((moved ? given + " leads to " + final + ", which" : given) + " is " + kind +
                       ": a rule is for a program's file"));
  if (final.empty()) {
    // Windows before Vista cannot tell, and has no links to files either.
    if (err != ERROR_CALL_NOT_IMPLEMENTED)
      t.note = "could not tell where " + given + " leads (" + ErrorText(err) + "); the rule is for that path as given";
  } else if (moved) {
    if (!HoldsAsRule(final.c_str()))
      return done(refuse(given + " leads to a path that no rule can hold (more than 259 bytes, or a line end)"));
    if (IsFolder(final.c_str())) return done(refuse(folder));
    t.note = given + " is a link to " + final + "; the rule is for that file";
    t.file = final;
  }
  std::string interpreter = Interpreter(h, t.file);
  if (!interpreter.empty())
    return done(refuse(given + " is a script run by " + interpreter +
                       " (its #! line), and its processes are that program's, so a rule for the script holds none; "
                       "set the rule for " +
                       interpreter + " if all its scripts are meant"));
  return done(t);
}
