// The command line's work on the working folder's rules file: each reads the
// file, and --set and --remove write it through the same safe save as
// "&Save", also while a copy runs in the folder.
#include "cli/commands.h"

#include <string.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/ascii.h"
#include "process/affinity.h"
#include "process/enforce.h"
#include "process/enum.h"
#include "process/globals.h"
#include "process/topology.h"
#include "process/status.h"
#include "rules/mydata.h"
#include "services/errors.h"
#include "services/rules_file.h"
#include "util/cpulist.h"

namespace {

// Read as at start; false after the reason on standard error.
bool Load() {
  rulesErrorsInBox = false;
  if (LoadRules()) return true;
  TellUnreadRules(NULL);
  return false;
}

// What the path of a --set names, once looked at: the file the rule is for
// (the one the path finally leads to, as the system names a program run
// from it), or a refusal already told.
struct Target {
  bool refused = false;
  std::string file;
  std::string note;  // told on standard output once the rule is stored
};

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

// The interpreter that a "#!" first line names, or empty for a file that is
// no such script (or that cannot be read, and so cannot be run as one).
std::string Interpreter(const std::string& file) {
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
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

Target Look(const std::string& given) {
  Target t;
  t.file = given;
  auto refuse = [&](const std::string& why) {
    Complain(why);
    t.refused = true;
    return t;
  };
  const std::string folder = given + " is a folder: a rule is for a program's file";
  // No access: only to learn what the name is, whoever may read it.
  HANDLE h = CreateFileA(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (IsFolder(given.c_str())) return refuse(folder);
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
      t.note = "no file is at " + given + " now; the rule holds for a program put there later";
    else
      t.note = "could not look at " + given + " (" + ErrorText(err) + "); the rule is for that path as given";
    return t;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool isFolder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  std::string final = isFolder ? std::string() : FinalPath(h);
  DWORD err = GetLastError();
  CloseHandle(h);
  if (isFolder) return refuse(folder);
  if (final.empty()) {
    // Windows before Vista cannot tell, and has no links to files either.
    if (err != ERROR_CALL_NOT_IMPLEMENTED)
      t.note = "could not tell where " + given + " leads (" + ErrorText(err) + "); the rule is for that path as given";
  } else if (!SameName(final, given)) {
    if (!HoldsAsRule(final.c_str()))
      return refuse(given + " leads to a path that no rule can hold (more than 259 bytes, or a line end)");
    if (IsFolder(final.c_str())) return refuse(folder);
    t.note = given + " is a link to " + final + "; the rule is for that file";
    t.file = final;
  }
  std::string interpreter = Interpreter(t.file);
  if (!interpreter.empty())
    return refuse(given + " is a script run by " + interpreter +
                  " (its #! line), and its processes are that program's, so a rule for the script holds none; "
                  "set the rule for " + interpreter + " if all its scripts are meant");
  return t;
}

}  // namespace

int ListRules() {
  if (!Load()) return 1;
  // With no map, no rule equals a set: the list goes on without the field.
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) map = Topology();
  for (int i = 0; i < container.count; i++) {
    const ENTRY* e = static_cast<const ENTRY*>(container.items[i].data);
    if (!e || !e->mask) continue;  // a mask of 0 is no rule
    // The path first, as stored; the fields after the last tabs are ours,
    // the set name only where the rule equals one.
    std::string set = SetNameOf(map, e->mask);
    printf("%s\t%s\t0x%lx%s%s\n", e->name, FormatCpuList(e->mask, ",").c_str(), (unsigned long)e->mask,
           set.empty() ? "" : "\t", set.c_str());
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Complain("could not write the list");
    return 1;
  }
  return 0;
}

int SetRule(const Options& options) {
  DWORD present = GetCPUMask();
  DWORD mask = options.mask ? options.mask : present;
  if (options.action == Options::kRemove) mask = present;
  if (mask & ~present) {
    Complain("processors " + FormatCpuList(mask & ~present, ",") + " are not on this system (it has " +
             FormatCpuList(present, ",") + ")");
    return 2;
  }
  Target target;
  target.file = options.path;
  if (options.action == Options::kSet) {
    target = Look(options.given);
    if (target.refused) return 2;
  }
  if (!Load()) return 1;

  ENTRY entry;
  memset(&entry, 0, sizeof entry);
  lstrcpynA(entry.name, target.file.c_str(), sizeof entry.name);
  FoldAsciiInPlace(entry.name);
  std::string stored = entry.name;
  entry.mask = mask;
  // The system mask is no rule, as with "&Default" and "&Save".
  bool keep = mask != present;
  bool refused = false, noRule = false;
  // Made on the file as it is just before the write, so that a running
  // copy's save since the reading above is not undone.
  BOOL saved = ChangeRules(NULL, [&] {
    // A line of mask 0 is no rule: removing only it would change nothing.
    bool held = false;
    for (int i = 0; i < container.count; i++) {
      const ENTRY* e = static_cast<const ENTRY*>(container.items[i].data);
      if (e && e->mask && strcmpz(entry.name, e->name) == 0) held = true;
    }
    noRule = !keep && !held;
    if (noRule) return false;
    for (;;) {  // every rule of that path, as a hand-edited file may hold two
      int before = container.GetCount();
      container.DeleteOldies(entry);
      if (container.GetCount() == before) break;
    }
    if (keep && container.Add(&entry, sizeof entry) < 0) {
      refused = true;
      return false;
    }
    return true;
  });
  if (!saved) {
    if (refused) Complain("cannot store a rule for " + stored);
    // Otherwise ChangeRules has told why (a save, or another writer's turn).
    else if (noRule) Complain("no rule for " + stored);
    return 1;
  }
  // Only a stored rule is applied: a command that failed changes nothing.
  lstrcpynA(fname, entry.name, sizeof fname);
  EnumProcs(MyProcessEnumerator_Set, (LONG)mask);
  if (!target.note.empty() && !Tell(target.note)) {
    Complain(std::string("the rule for ") + stored + " is stored, but this could not be told: " + target.note);
    return 1;
  }
  return 0;
}

int PrintMap() {
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) {
    Complain("this system does not tell its processor map: " + ErrorText(error));
    return 1;
  }
  fputs(MapText(map).c_str(), stdout);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Complain("could not write the map");
    return 1;
  }
  return 0;
}

namespace {

// A JSON string of any bytes: valid UTF-8 as it is, every other byte as
// U+FFFD, which *lossy tells.
std::string JsonText(const std::string& text, bool* lossy) {
  std::string out = "\"";
  *lossy = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      i++;
    } else if (c < 0x20 || c == 0x7f) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
      i++;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      i++;
    } else {
      size_t len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
      bool ok = len && i + len <= n;
      for (size_t k = 1; ok && k < len; k++) ok = (p[i + k] & 0xc0) == 0x80;
      // Overlong forms and surrogates are no UTF-8.
      if (ok && len == 3 && ((c == 0xe0 && p[i + 1] < 0xa0) || (c == 0xed && p[i + 1] >= 0xa0))) ok = false;
      if (ok && len == 4 && ((c == 0xf0 && p[i + 1] < 0x90) || (c == 0xf4 && p[i + 1] >= 0x90))) ok = false;
      if (ok) {
        out.append(text, i, len);
        i += len;
      } else {
        out += "\xef\xbf\xbd";
        *lossy = true;
        i++;
      }
    }
  }
  return out + "\"";
}

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// "path" (and "path_hex" with its bytes when it is no UTF-8), then the same
// for the running file's name.
std::string JsonPath(const char* key, const std::string& path) {
  bool lossy;
  std::string out = std::string("\"") + key + "\":" + JsonText(path, &lossy);
  if (lossy) out += std::string(",\"") + key + "_hex\":\"" + Hex(path) + "\"";
  return out;
}

// set: the machine's set that the rule equals here, or empty.
std::string StatusJson(const RuleStatus& r, const std::string& set) {
  std::string out = "{" + JsonPath("path", r.path);
  if (!r.running.empty()) out += "," + JsonPath("running_path", r.running);
  out += ",\"cpus\":\"" + FormatCpuList(r.mask, ",") + "\",\"cpus_here\":\"" + FormatCpuList(r.given, ",") + "\"";
  if (!set.empty()) out += ",\"set\":\"" + set + "\"";
  out += std::string(",\"exists\":") + (r.exists ? "true" : "false");
  out += ",\"instances\":" + std::to_string(r.instances.size()) + ",\"threads\":" + std::to_string(r.threads) +
         ",\"held\":" + std::to_string(r.held) + ",\"processes\":[";
  for (size_t k = 0; k < r.instances.size(); k++) {
    const InstanceStatus& i = r.instances[k];
    if (k) out += ",";
    out += "{\"pid\":" + std::to_string(i.pid) + ",\"threads\":" + std::to_string(i.threads) + ",\"cpus\":\"" +
           FormatCpuList(i.mask, ",") + "\",\"state\":\"" + StateKey(i.state) + "\"}";
  }
  return out + "]}";
}

std::string StatusText(const RuleStatus& r, const std::string& set) {
  std::string out = OnOneLine(r.running.empty() ? r.path : r.running) + "  CPU " + FormatCpuList(r.mask, ",");
  if (!set.empty()) out += " = " + set;
  if (r.given != r.mask) out += " (here " + (r.given ? FormatCpuList(r.given, ",") : std::string("none")) + ")";
  out += ": ";
  if (r.instances.empty()) {
    out += "not running";
    if (!r.exists) out += "; no program at this path";
    return out + "\n";
  }
  out += std::to_string(r.instances.size()) + (r.instances.size() == 1 ? " instance, " : " instances, ") +
         std::to_string(r.threads) + (r.threads == 1 ? " thread, " : " threads, ") + std::to_string(r.held) +
         " held\n";
  for (const InstanceStatus& i : r.instances)
    out += "  pid " + std::to_string(i.pid) + "  " + std::to_string(i.threads) +
           (i.threads == 1 ? " thread" : " threads") + (i.mask ? "  CPU " + FormatCpuList(i.mask, ",") : "") +
           "  " + InstanceText(i) + "\n";
  return out;
}

}  // namespace

int ShowStatus(const Options& options) {
  if (!Load()) return 1;
  std::vector<RuleStatus> rules;
  if (!ReadStatus(&rules)) {
    Complain("cannot read the running processes: " + ErrorText(GetLastError()));
    return 1;
  }
  // With no map, no rule equals a set, as in --list.
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) map = Topology();
  for (const RuleStatus& r : rules) {
    std::string set = SetNameOf(map, r.mask);
    std::string line = options.json ? StatusJson(r, set) + "\n" : StatusText(r, set);
    fputs(line.c_str(), stdout);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Complain("could not write the status");
    return 1;
  }
  return AllHeld(rules) ? 0 : 1;
}
