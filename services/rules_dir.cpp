// The rules that others own: rules.d's files, looked at before each pass
// (one listing of the folder and one stamp a file, no read) and read again
// only when that look differs from the last.
#include "services/rules_dir.h"

#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"
#include "rules/at_rule.h"
#include "rules/container.h"
#include "rules/stamp.h"
#include "services/errors.h"
#include "services/folder.h"

namespace {

const char kFolder[] = "rules.d";

struct Seen {
  std::string name;  // in the folder
  FileStamp stamp;
};

std::mutex dirLock;
bool lookedOnce;
bool folderThere;
std::vector<Seen> last;
// What was told of each name (the folder's own under ""), so that a refusal
// is told once until its reason changes.
std::map<std::string, std::string> told;

bool EndsInTxt(const std::string& name) {
  if (name.size() <= 4) return false;
  const char* end = name.c_str() + name.size() - 4;
  return end[0] == '.' && (end[1] | 0x20) == 't' && (end[2] | 0x20) == 'x' && (end[3] | 0x20) == 't';
}

std::string FullName(const std::string& name) {
  std::string full;
  if (!FullPathOf(name.c_str(), &full)) full = name;
  return full;
}

// Told once for each name and reason, noted in now: a reason not noted in
// this look is forgotten, so that it is told again should it come back.
void Tell(std::map<std::string, std::string>* now, const std::string& name, const std::string& why) {
  if (why.empty()) return;
  (*now)[name] = why;
  auto had = told.find(name);
  if (had != told.end() && had->second == why) return;
  Complain("the rules in " + FullName(name.empty() ? std::string(kFolder) : std::string(kFolder) + "/" + name) +
           " are not read: " + why);
}

// Why a copy that acts for other users may not trust the name; "" when it may.
std::string Untrusted(const std::string& path) {
  BOOL others = FALSE;
  char who[256] = "";
  if (!OthersMayWrite(path.c_str(), &others, who, sizeof who))
    return "who may write it cannot be told (" + ErrorText(GetLastError()) + ")";
  if (others) return std::string("another user may write it (") + who + ")";
  return "";
}

// Why the file may not be read as rules; "" when it may. Its kind is asked
// through a handle that reads nothing, so that a FIFO or a device is never
// opened to read.
std::string Refusal(const std::string& path, bool forOthers) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ErrorText(GetLastError());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link's target may be anyone's, and change under the reading.
    if (forOthers) return "it is a link; the rules of a copy that acts for every user must be the folder's own files";
  }
  if (forOthers) {
    std::string why = Untrusted(path);
    if (!why.empty()) return why;
  }
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ErrorText(GetLastError());
  DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) return "it is not a regular file";
  return "";
}

// The folder's *.txt files in name order, with their stamps; false when there
// is no folder to read (missing, refused: told).
bool List(bool forOthers, std::vector<Seen>* files, std::map<std::string, std::string>* now) {
  files->clear();
  DWORD attributes = GetFileAttributesA(kFolder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) Tell(now, "", ErrorText(err));
    return false;
  }
  if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    Tell(now, "", "it is not a folder");
    return false;
  }
  if (forOthers) {
    std::string why = (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                          ? "it is a link; the rules of a copy that acts for every user must be in its own folder"
                          : Untrusted(kFolder);
    if (!why.empty()) {
      Tell(now, "", why);
      return false;
    }
  }
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((std::string(kFolder) + "/*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return true;  // an empty folder
    // A link to no folder, or a folder that cannot be read.
    Tell(now, "", ErrorText(err));
    return false;
  }
  do {
    std::string name(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName));
    if (name.empty() || name[0] == '.' || !EndsInTxt(name)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    files->push_back(Seen{name, StampOf((std::string(kFolder) + "/" + name).c_str())});
  } while (FindNextFileA(search, &data));
  FindClose(search);
  std::sort(files->begin(), files->end(), [](const Seen& a, const Seen& b) { return a.name < b.name; });
  return true;
}

bool SameLook(const std::vector<Seen>& a, const std::vector<Seen>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || !SameStamp(a[i].stamp, b[i].stamp)) return false;
  return true;
}

bool SameRules(const DirRules& a, const DirRules& b) {
  if (a.rules.count != b.rules.count || a.files != b.files || a.fileOf != b.fileOf) return false;
  for (int i = 0; i < a.rules.count; i++) {
    const ENTRY* x = a.rules.At(i);
    const ENTRY* y = b.rules.At(i);
    if (x->mask != y->mask || strcmp(x->name, y->name) != 0) return false;
  }
  return true;
}

}  // namespace

bool ReadRulesDir(bool always) {
  std::lock_guard<std::mutex> hold(dirLock);
  const bool forOthers = ActsForOtherUsers() != FALSE;
  std::map<std::string, std::string> now;
  std::vector<Seen> files;
  bool there = List(forOthers, &files, &now);
  // A file that cannot be stamped is looked at again each time, as an
  // unreadable data.txt is.
  if (!always && lookedOnce && there == folderThere && SameLook(files, last) && now == told) return false;
  DirRules fresh;
  for (const Seen& f : files) {
    const std::string path = std::string(kFolder) + "/" + f.name;
    std::string why = Refusal(path, forOthers);
    int before = fresh.rules.count;
    if (why.empty() && !fresh.rules.Load(path.c_str())) why = ErrorText(GetLastError());
    if (!why.empty()) {
      Tell(&now, f.name, why);
      // Half a file is no file: what it gave before the failure goes too.
      while (fresh.rules.count > before) fresh.rules.Del(fresh.rules.count - 1);
      continue;
    }
    fresh.files.push_back(path);
    fresh.fileOf.resize(static_cast<size_t>(fresh.rules.count), static_cast<int>(fresh.files.size() - 1));
  }
  told.swap(now);
  last.swap(files);
  folderThere = there;
  lookedOnce = true;
  std::lock_guard<std::mutex> rules(containerLock);
  if (SameRules(fresh, dirRules)) return false;
  dirRules.Swap(fresh);
  return true;
}

int DirRuleCount(int* files) {
  std::lock_guard<std::mutex> hold(containerLock);
  if (files) *files = static_cast<int>(dirRules.files.size());
  return RuleAndAtCount(dirRules.rules);
}
