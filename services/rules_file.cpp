// The rules file of the working folder: read at start, read again whenever it
// changed on disk (before each pass and before each save), written by every
// save. A file that is there but could not be read still holds the user's
// rules, so no save may replace it until it can be read again.
#include "services/rules_file.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "rules/at_rule.h"
#include "rules/container.h"
#include "rules/stamp.h"
#include "services/errors.h"
#include "services/folder.h"

namespace {

const char kFile[] = "data.txt";
const char kUnread[] = "Could not read the rules in";

// How long a writer waits for its turn before it gives up and says so.
constexpr DWORD kTurnWaitMs = 10000;
// The turn itself, beside the file it guards.
const char kTurnFile[] = "data.txt.lock";

// One writer of the folder's data.txt at a time, whoever runs it and whatever
// its environment or private /tmp: read, changed and written with nobody
// else's save between. The turn belongs to the folder, so it is a file in it:
// held open with share mode 0 (an exclusive lock on Linux) and deleted on
// close, so that nothing stays behind. Not data.txt itself, which a save
// renames over; not a named mutex, which is one user's (on Windows one
// session's) and on Linux lives where that process looks, so that root with
// and without $XDG_RUNTIME_DIR, or with a private /tmp, never met, and any
// user could make root's folder first. Whoever may write the folder may take the turn (and could
// replace data.txt anyway); one who may only read it cannot open the file. A
// writer that cannot have its turn does not save. Taken before fileLock,
// never after, so that a pass never waits for another process.
class WriterTurn {
 public:
  WriterTurn() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTurnWaitMs);
    int refused = 0;
    for (DWORD pause = 1;; pause = pause < 16 ? pause * 2 : pause) {
      file_ = CreateFileA(kTurnFile, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, NULL);
      if (file_ != INVALID_HANDLE_VALUE) return;
      error_ = GetLastError();
      bool wait = error_ == ERROR_SHARING_VIOLATION;
      if (error_ == ERROR_ACCESS_DENIED) {
        // Denied with no such name: the folder refuses a new name, and so it
        // refuses the new file of the save too, which fails and says why in
        // its own words; nothing is saved without the turn. Asked three
        // times, as a file on its way out (Windows) refuses opens meanwhile.
        DWORD there = GetFileAttributesA(kTurnFile);
        if (there == INVALID_FILE_ATTRIBUTES) {
          if (++refused == 3) {
            without_ = true;
            return;
          }
          wait = true;
        } else {
          // Another user's and not for us to open, or on its way out: wait.
          // A folder or a link in its place is no turn at all.
          refused = 0;
          wait = !(there & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        }
      }
      if (!wait || Clock::now() >= deadline) break;
      Sleep(pause);
    }
    if (error_ == ERROR_SHARING_VIOLATION) holder_ = FileLockHolderProcessId(kTurnFile);
  }
  ~WriterTurn() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

  bool Had() const { return file_ != INVALID_HANDLE_VALUE || without_; }
  // Tells why there was no turn: who kept it too long, or why it could not be had.
  BOOL Refused(HWND owner) const {
    if (error_ == ERROR_SHARING_VIOLATION) {
      char who[64] = "another copy of Quorvane";
      if (holder_) snprintf(who, sizeof who, "another copy of Quorvane (process %lu)", (unsigned long)holder_);
      ShowRulesProblem(owner, "Could not save the rules to", kFile,
                       std::string(who) + " has been changing them for " + std::to_string(kTurnWaitMs / 1000) +
                           " seconds; try again when it is done.");
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    std::string turn = kTurnFile;
    FullPathOf(kTurnFile, &turn);
    ShowRulesProblem(owner, "Could not save the rules to", kFile,
                     "the writers' turn " + turn + " cannot be had: " + ErrorText(error_));
    SetLastError(error_);
    return FALSE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool without_ = false;
  DWORD error_ = 0, holder_ = 0;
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
    const ENTRY* x = a.At(i);
    const ENTRY* y = b.At(i);
    if (x->mask != y->mask || strcmp(x->name, y->name) != 0) return false;
    std::string atX, atY;
    if (!x->mask && (AtTextAt(a, i, &atX) != AtTextAt(b, i, &atY) || atX != atY)) return false;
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

namespace {

// The one change of a path's rule that both forms of StoreRule make: add
// stores the new rule, -1 when the list cannot hold it; null removes.
BOOL StoreRuleWith(HWND owner, const ENTRY& given, const std::function<int(const ENTRY&)>& add, bool onlyHeld,
                   StoreNote* note) {
  ENTRY rule = given;
  rule.name[sizeof rule.name - 1] = '\0';
  StoreNote seen;
  MYDATA::Taken gone;
  int added = -1;
  BOOL saved = ChangeRules(
      owner,
      [&] {
        gone = container.TakeOut(rule.name);
        for (const MYDATA::Taken::One& one : gone.entries)
          seen.held = seen.held || one.entry.mask != 0 || AtTextOfLine(one.line.data(), one.line.size(), nullptr);
        if (add) {
          added = add(rule);
          seen.refused = added < 0;
        }
        if (seen.refused || (!add && onlyHeld && !seen.held)) {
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

}  // namespace

BOOL StoreRule(HWND owner, const ENTRY& given, bool keep, bool onlyHeld, StoreNote* note) {
  std::function<int(const ENTRY&)> add;
  if (keep)
    add = [](const ENTRY& rule) {
      ENTRY copy = rule;
      return container.Add(&copy, sizeof copy);
    };
  return StoreRuleWith(owner, given, add, onlyHeld, note);
}

BOOL StoreRule(HWND owner, const ENTRY& given, const std::string& atText, bool onlyHeld, StoreNote* note) {
  return StoreRuleWith(
      owner, given, [&](const ENTRY& rule) { return AddAtRule(container, rule.name, atText); }, onlyHeld, note);
}
