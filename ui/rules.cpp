// The rules file of the working folder: read at start, read again whenever it
// changed on disk (before each pass and before each save), written by every
// save. A file that is there but could not be read still holds the user's
// rules, so no save may replace it until it can be read again.
#include <string.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "process/globals.h"
#include "rules/stamp.h"
#include "ui/ui.h"

namespace {

const char kFile[] = "data.txt";
const char kUnread[] = "Could not read the rules in";

// One reload or save at a time; taken before containerLock, never after.
std::mutex fileLock;
// Why the file could not be read last time; 0 when it was read or is not there.
DWORD unread;
// The file as last read or written by us: anything else is someone else's.
FileStamp known;
std::atomic<unsigned long> loads{0};
std::atomic<HWND> watcher{nullptr};

// True when the file has just become unreadable. Stamped before reading, so
// that a change during the read is seen as one next time.
bool ReloadLocked() {
  FileStamp now = StampOf(kFile);
  // An unread file is tried again each time: a change of permissions moves
  // no stamp.
  if (!unread && SameStamp(now, known)) return false;
  // A file taken away is no list of its own: the rules held are written
  // back by the next save, as a file missing at start is written anew.
  if (now.kind == FileStamp::kMissing) {
    known = now;
    unread = 0;
    return false;
  }
  MYDATA fresh;
  if (fresh.Load(kFile)) {
    {
      std::lock_guard<std::mutex> hold(containerLock);
      container.Swap(fresh);
    }
    known = now;
    unread = 0;
    loads.fetch_add(1, std::memory_order_release);
    return false;
  }
  DWORD err = GetLastError();
  bool first = !unread;
  unread = err ? err : ERROR_ACCESS_DENIED;
  known = FileStamp();
  return first;
}

// The error to tell and how, or 0 when the list was written.
DWORD WriteLocked(const char** action) {
  if (unread) {
    *action = kUnread;
    return unread;
  }
  FileStamp wrote;
  if (container.Save(kFile, &wrote)) {
    known = wrote;
    return 0;
  }
  DWORD err = GetLastError();
  *action = "Could not save the rules to";
  return err ? err : ERROR_ACCESS_DENIED;
}

// Told outside the lock: a box waits for the user, the next pass must not.
BOOL Told(HWND owner, const char* action, DWORD err) {
  if (!err) return TRUE;
  ShowRulesError(owner, action, kFile, err);
  SetLastError(err);
  return FALSE;
}

}  // namespace

bool LoadRules() {
  std::lock_guard<std::mutex> file(fileLock);
  FileStamp now = StampOf(kFile);
  int ok;
  {
    std::lock_guard<std::mutex> hold(containerLock);
    ok = container.Load(kFile);
  }
  DWORD err = GetLastError();
  unread = ok ? 0 : err ? err : ERROR_ACCESS_DENIED;
  known = ok ? now : FileStamp();
  loads.fetch_add(1, std::memory_order_release);
  return ok != 0;
}

void TellUnreadRules(HWND owner) {
  DWORD err;
  {
    std::lock_guard<std::mutex> file(fileLock);
    err = unread;
  }
  if (err) ShowRulesError(owner, kUnread, kFile, err);
}

bool ReloadRules() {
  std::lock_guard<std::mutex> file(fileLock);
  return ReloadLocked();
}

void WatchRules(HWND window) { watcher.store(window); }

void RulesBeforePass() {
  if (!ReloadRules()) return;
  HWND w = watcher.load();
  if (w) PostMessageA(w, WM_RULESUNREAD, 0, 0);
}

unsigned long RulesLoads() { return loads.load(std::memory_order_acquire); }

BOOL SaveRules(HWND owner) {
  const char* action = nullptr;
  DWORD err;
  {
    std::lock_guard<std::mutex> file(fileLock);
    ReloadLocked();
    err = WriteLocked(&action);
  }
  return Told(owner, action, err);
}

BOOL ChangeRules(HWND owner, const std::function<bool()>& change) {
  const char* action = nullptr;
  DWORD err;
  {
    std::lock_guard<std::mutex> file(fileLock);
    ReloadLocked();
    {
      std::lock_guard<std::mutex> hold(containerLock);
      if (!change()) return FALSE;
    }
    err = WriteLocked(&action);
  }
  return Told(owner, action, err);
}

BOOL StoreRule(HWND owner, const ENTRY& rule, bool keep) {
  return ChangeRules(owner, [&] {
    container.DeleteOldies(rule);
    if (keep) {
      ENTRY copy = rule;
      container.Add(&copy, sizeof copy);
    }
    return true;
  });
}

BOOL RemoveRule(HWND owner, const char* path) {
  const char* action = nullptr;
  DWORD err;
  {
    std::lock_guard<std::mutex> file(fileLock);
    ReloadLocked();
    ENTRY gone;
    memset(&gone, 0, sizeof gone);
    lstrcpynA(gone.name, path, sizeof gone.name);
    {
      std::lock_guard<std::mutex> hold(containerLock);
      gone.mask = container.Find(path);
      // Someone else took it away already: that file stands as it is.
      if (!gone.mask) return TRUE;
      container.DeleteOldies(gone);
    }
    err = WriteLocked(&action);
    if (err) {  // a rule that is still in the file stays in force
      std::lock_guard<std::mutex> hold(containerLock);
      container.Add(&gone, sizeof gone);
    }
  }
  return Told(owner, action, err);
}
