// The rules file of the working folder: read at start, read again whenever it
// changed on disk (before each pass and before each save), written by every
// save. A file that is there but could not be read still holds the user's
// rules, so no save may replace it until it can be read again.
#include "services/rules_file.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "rules/container.h"
#include "rules/stamp.h"
#include "services/errors.h"
#include "services/folder.h"

namespace {

const char kFile[] = "data.txt";
const char kUnread[] = "Could not read the rules in";

// How long a writer waits for its turn before it gives up and says so.
constexpr DWORD kTurnWaitMs = 10000;

// One writer of the folder's data.txt at a time, in every process of this
// user's: read, changed and written with nobody else's save between. Not a
// lock on the file, which a save renames over and which anyone who may read
// it could hold: a named mutex, keyed by the folder as the single instance
// is, which only this user can open. Taken before fileLock, never after, so
// that a pass never waits for another process.
class WriterTurn {
 public:
  WriterTurn() {
    std::string name = FolderKey();
    if (!name.empty()) mutex_ = CreateMutexA(NULL, FALSE, (name + "-rules").c_str());
    if (!mutex_) {
      // Saving unserialised beats not saving: tell it once and go on.
      static std::atomic<bool> told{false};
      DWORD err = GetLastError();
      if (!told.exchange(true))
        fprintf(stderr, "quorvane: cannot wait for other writers of data.txt (%s); saving without\n",
                ErrorText(err).c_str());
      return;
    }
    DWORD r = WaitForSingleObject(mutex_, kTurnWaitMs);
    owned_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    if (!owned_) holder_ = MutexOwnerProcessId(mutex_);
    timedOut_ = r == WAIT_TIMEOUT;
  }
  ~WriterTurn() {
    if (owned_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

  // False when another writer kept the turn too long; Refused tells it.
  bool Had() const { return owned_ || !mutex_ || !timedOut_; }
  BOOL Refused(HWND owner) const {
    char who[64] = "another copy of Quorvane";
    if (holder_) snprintf(who, sizeof who, "another copy of Quorvane (process %lu)", (unsigned long)holder_);
    ShowRulesProblem(owner, "Could not save the rules to", kFile,
                     std::string(who) + " has been changing them for " + std::to_string(kTurnWaitMs / 1000) +
                         " seconds; try again when it is done.");
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }

 private:
  HANDLE mutex_ = NULL;
  bool owned_ = false, timedOut_ = false;
  DWORD holder_ = 0;
};

// One reload or save at a time; taken before containerLock, never after.
std::mutex fileLock;
// Why the file could not be read last time; 0 when it was read or is not there.
DWORD unread;
// The file as last read or written by us: anything else is someone else's.
FileStamp known;
std::atomic<unsigned long> loads{0};
std::atomic<HWND> watcher{nullptr};

bool SameRules(const MYDATA& a, const MYDATA& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; i++) {
    const ENTRY* x = static_cast<const ENTRY*>(a.items[i].data);
    const ENTRY* y = static_cast<const ENTRY*>(b.items[i].data);
    if (x->mask != y->mask || strcmp(x->name, y->name) != 0) return false;
  }
  return true;
}

// True when the file has just become unreadable. Stamped before reading, so
// that a change during the read is seen as one next time. A writer reads it
// whatever the stamp says: two saves within one tick of the file clock can
// leave the same size and time on a reused inode.
bool ReloadLocked(bool always = false) {
  FileStamp now = StampOf(kFile);
  // An unread file is tried again each time: a change of permissions moves
  // no stamp.
  bool same = !unread && SameStamp(now, known);
  if (same && !always) return false;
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
      // Read only to be sure: what we hold is what is there, no new list.
      if (same && SameRules(fresh, container)) return false;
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

BOOL LoadRules() {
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
  SetLastError(unread);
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

// What the file holds, read again first, written back in this writer's turn.
BOOL SaveRules(HWND owner) {
  return ChangeRules(owner, [] { return true; });
}

BOOL ChangeRules(HWND owner, const std::function<bool()>& change, const std::function<void()>& undo) {
  const char* action = nullptr;
  DWORD err;
  WriterTurn turn;
  if (!turn.Had()) return turn.Refused(owner);
  {
    std::lock_guard<std::mutex> file(fileLock);
    ReloadLocked(true);
    {
      std::lock_guard<std::mutex> hold(containerLock);
      if (!change()) return FALSE;
    }
    err = WriteLocked(&action);
    // Before any reload can replace the list it was made on.
    if (err && undo) {
      std::lock_guard<std::mutex> hold(containerLock);
      undo();
    }
  }
  return Told(owner, action, err);
}

BOOL StoreRule(HWND owner, const ENTRY& given, bool keep, bool onlyHeld, StoreNote* note) {
  ENTRY rule = given;
  rule.name[sizeof rule.name - 1] = '\0';
  StoreNote seen;
  MYDATA::Taken gone;
  int added = -1;
  BOOL saved = ChangeRules(
      owner,
      [&] {
        gone = container.TakeOut(rule.name);
        for (const MYDATA::Taken::One& one : gone.entries) seen.held = seen.held || one.entry.mask != 0;
        if (keep) {
          ENTRY copy = rule;
          added = container.Add(&copy, sizeof copy);
          seen.refused = added < 0;
        }
        if (seen.refused || (!keep && onlyHeld && !seen.held)) {
          container.PutBack(gone);
          return false;
        }
        return true;
      },
      [&] {
        if (added >= 0) container.Del(added);
        container.PutBack(gone);
      });
  if (note) *note = seen;
  return saved;
}
