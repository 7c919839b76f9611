// The one registry key the program uses, the user's Run key, kept as XDG
// autostart entries: value NAME is the entry NAME.desktop in
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart), its data the
// command line, which becomes the entry's Exec, and the folder after its
// --dir becomes Path. An entry the desktop marks hidden or disabled is no
// value. Entries are written beside their name and renamed over it, in a
// folder of the user's own that nobody else may write, never through a link.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/linux_kernel/errors.h"
#include "platform/win.h"
#include "util/cmdline.h"

namespace {

HKEY const kRun = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x52756e00));
const char kRunPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A key tells only a missing entry, a full disk, memory and a long name apart.
LONG ErrorOf(int err) {
  return static_cast<LONG>(qv::ErrorFromErrno(err,
                                              {{ENOENT, ERROR_FILE_NOT_FOUND},
                                               {ENOSPC, ERROR_DISK_FULL},
                                               {EDQUOT, ERROR_DISK_FULL},
                                               {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                                               {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}},
                                              ERROR_ACCESS_DENIED));
}

std::string ConfigHome() {
  const char* x = getenv("XDG_CONFIG_HOME");
  if (x && x[0] == '/') return x;  // a relative one is to be ignored
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') {
    struct passwd* pw = getpwuid(geteuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  return home ? std::string(home) + "/.config" : std::string();
}

// The autostart folder, opened; -1 with errno. Made (owner only) if asked.
int OpenFolder(bool make) {
  std::string base = ConfigHome();
  if (base.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (make && mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int b = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (b < 0) return -1;
  if (make && mkdirat(b, "autostart", 0700) != 0 && errno != EEXIST) {
    int err = errno;
    close(b);
    errno = err;
    return -1;
  }
  int fd = openat(b, "autostart", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int err = errno;
  close(b);
  if (fd < 0) {
    errno = err == ELOOP || err == ENOTDIR ? EACCES : err;
    return -1;
  }
  // What starts at login runs as this user: nobody else may put it there.
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

bool EntryName(LPCSTR value, std::string* file) {
  if (!value || !*value || strchr(value, '/') || value[0] == '.' || strlen(value) > 200) return false;
  *file = std::string(value) + ".desktop";
  return true;
}

// The command line split as the C runtime of Windows splits it.
std::vector<std::string> SplitCommand(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0, n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t slashes = 0;
      while (i < n && line[i] == '\\') ++slashes, ++i;
      if (i < n && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::string JoinCommand(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    out += QuoteArgument(a);
  }
  return out;
}

// Desktop entries are UTF-8 text, with no way to write other bytes.
bool Utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// A value of the string type: backslash, line ends and tabs escaped, and a
// leading space, which a reader would drop.
std::string StringValue(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == ' ' && i == 0) out += "\\s";
    else out += c;
  }
  return out;
}

std::string UnString(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char e = s[++i];
    out += e == 's' ? ' ' : e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
  }
  return out;
}

// Exec: every argument quoted; inside quotes ", `, $ and \ take a backslash;
// a literal % is written %%, as field codes start with one.
std::string ExecValue(const std::vector<std::string>& args) {
  std::string exec;
  for (const std::string& a : args) {
    if (!exec.empty()) exec += ' ';
    exec += '"';
    for (char c : a) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
      if (c == '%') exec += '%';
      exec += c;
    }
    exec += '"';
  }
  return StringValue(exec);
}

std::vector<std::string> ExecArgs(const std::string& value) {
  std::string s = UnString(value);
  std::vector<std::string> args;
  size_t i = 0, n = s.size();
  for (;;) {
    while (i < n && s[i] == ' ') ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    for (; i < n && (quoted || s[i] != ' '); ++i) {
      char c = s[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 1 < n) {
        arg += s[++i];
      } else if (c == '%' && i + 1 < n && s[i + 1] == '%') {
        arg += '%';
        ++i;
      } else {
        arg += c;
      }
    }
    args.push_back(arg);
  }
  return args;
}

// The entry's command line; false when there is no entry in force.
bool ReadEntry(const std::string& file, std::string* command, LONG* error) {
  int dir = OpenFolder(false);
  if (dir < 0) {
    *error = ErrorOf(errno);
    return false;
  }
  int fd = openat(dir, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  int err = errno;
  close(dir);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    *error = fd < 0 && err != ELOOP ? ErrorOf(err) : ERROR_FILE_NOT_FOUND;
    return false;
  }
  std::string text;
  char buf[4096];
  ssize_t got;
  while (text.size() < (1 << 20) && (got = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
  close(fd);
  bool group = false, shown = true, exec = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      group = line == "[Desktop Entry]";
      continue;
    }
    if (!group) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "Hidden" && value == "true") shown = false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") shown = false;
    if (key == "Exec") {
      *command = JoinCommand(ExecArgs(value));
      exec = true;
    }
  }
  *error = ERROR_FILE_NOT_FOUND;
  return shown && exec;
}

LONG WriteEntry(const std::string& file, const std::string& command) {
  std::vector<std::string> args = SplitCommand(command);
  if (args.empty()) return ERROR_INVALID_PARAMETER;
  std::string path;
  for (size_t i = 1; i + 1 < args.size(); ++i)
    if (args[i] == "--dir") path = args[i + 1];
  for (const std::string& a : args)
    if (!Utf8(a)) return ERROR_NO_UNICODE_TRANSLATION;
  // A desktop's settings list the entries by name: each tells its folder.
  std::string where = path.empty() ? "" : StringValue(path);
  std::string text = "[Desktop Entry]\nType=Application\nName=Quorvane" + (path.empty() ? "" : " (" + where + ")") +
                     "\nComment=Pins programs to processors" + (path.empty() ? "" : " by the rules in " + where) +
                     "\nIcon=quorvane\nExec=" + ExecValue(args) + "\n";
  if (!path.empty()) text += "Path=" + where + "\n";

  int dir = OpenFolder(true);
  if (dir < 0) return ErrorOf(errno);
  std::string tmp;
  int fd = -1;
  std::random_device rd;
  for (int tries = 0; tries < 8 && fd < 0; ++tries) {
    char part[24];
    snprintf(part, sizeof part, ".%08x%08x", rd(), rd());
    tmp = "." + file + part;
    fd = openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int err = errno;
    close(dir);
    return ErrorOf(err);
  }
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  int err = ok ? 0 : errno;
  if (ok && fsync(fd) != 0) ok = false, err = errno;
  if (close(fd) != 0 && ok) ok = false, err = errno;
  // The rename replaces a link planted under the name, never what it names.
  if (ok && renameat(dir, tmp.c_str(), dir, file.c_str()) != 0) ok = false, err = errno;
  if (!ok) unlinkat(dir, tmp.c_str(), 0);
  if (ok) fsync(dir);
  close(dir);
  return ok ? ERROR_SUCCESS : ErrorOf(err);
}

bool IsRun(HKEY root, LPCSTR sub) { return root == HKEY_CURRENT_USER && sub && strcasecmp(sub, kRunPath) == 0; }

}  // namespace

LONG RegOpenKeyExA(HKEY root, LPCSTR sub, DWORD, REGSAM, PHKEY out) {
  if (!out) return ERROR_INVALID_PARAMETER;
  if (!IsRun(root, sub)) return ERROR_FILE_NOT_FOUND;
  *out = kRun;
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, LPCSTR sub, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY out,
                     LPDWORD disposition) {
  if (!out) return ERROR_INVALID_PARAMETER;
  if (!IsRun(root, sub)) return ERROR_ACCESS_DENIED;
  *out = kRun;
  if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) { return key == kRun ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (key != kRun) return ERROR_INVALID_HANDLE;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  std::string file, command;
  if (!EntryName(name, &file)) return ERROR_FILE_NOT_FOUND;
  LONG err;
  if (!ReadEntry(file, &command, &err)) return err;
  if (type) *type = REG_SZ;
  DWORD need = static_cast<DWORD>(command.size() + 1);
  if (!size) return ERROR_SUCCESS;
  DWORD room = *size;
  *size = need;
  if (!data) return ERROR_SUCCESS;
  if (room < need) return ERROR_MORE_DATA;
  memcpy(data, command.c_str(), need);
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (key != kRun) return ERROR_INVALID_HANDLE;
  std::string file;
  if (!EntryName(name, &file) || (type != REG_SZ && type != REG_EXPAND_SZ) || (!data && size))
    return ERROR_INVALID_PARAMETER;
  const char* text = reinterpret_cast<const char*>(data);
  return WriteEntry(file, std::string(text ? text : "", text ? strnlen(text, size) : 0));
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  if (key != kRun) return ERROR_INVALID_HANDLE;
  std::string file;
  if (!EntryName(name, &file)) return ERROR_FILE_NOT_FOUND;
  int dir = OpenFolder(false);
  if (dir < 0) return ErrorOf(errno);
  int rc = unlinkat(dir, file.c_str(), 0);
  int err = errno;
  close(dir);
  return rc == 0 ? ERROR_SUCCESS : ErrorOf(err);
}
