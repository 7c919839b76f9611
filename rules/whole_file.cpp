#include "rules/whole_file.h"

#include <stdio.h>

#include <random>

#include "rules/files.h"

namespace {

// Another program that holds the file open without sharing it (an editor, a
// scanner) mostly lets go soon: asked again for this long before it is told.
constexpr DWORD kSharingWaitMs = 2000, kSharingPauseMs = 50;

bool InUse(DWORD err) { return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION; }

// name + "." + 16 random hex digits + ".tmp", in the same folder.
bool TemporaryName(const char* name, std::string* out) {
  unsigned long long r;
  try {
    std::random_device rd;
    r = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  char part[24];
  snprintf(part, sizeof part, ".%016llx.tmp", r);
  *out = std::string(name) + part;
  return true;
}

// The temporary name is new for every save and made only if nothing has it
// yet, so that nobody can have put a link or a file of their own in its way,
// and two savers never share one.
HANDLE CreateTemporary(const char* name, std::string* tmp) {
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 8 && h == INVALID_HANDLE_VALUE; ++tries) {
    if (!TemporaryName(name, tmp)) return INVALID_HANDLE_VALUE;
    // Private by its new name alone: a lock on it would be one that anyone
    // who can see the folder could get in the way of.
    h = CreateFileA(tmp->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      return INVALID_HANDLE_VALUE;
  }
  return h;
}

bool WriteAll(HANDLE h, const std::string& s) {
  DWORD done = 0;
  return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &done, nullptr) && done == s.size();
}

// A file that is open, even to a reader that shares deleting, cannot be
// renamed over on every version of Windows, which then denies access: the
// read-only case is told apart before, so that is asked again too.
BOOL ReplaceWith(const char* tmp, const char* name) {
  for (DWORD waited = 0;; waited += kSharingPauseMs) {
    if (MoveFileExA(tmp, name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return TRUE;
    DWORD err = GetLastError();
    if ((!InUse(err) && err != ERROR_ACCESS_DENIED) || waited >= kSharingWaitMs) return FALSE;
    Sleep(kSharingPauseMs);
  }
}

}  // namespace

HANDLE OpenSharingAll(const char* name) {
  for (DWORD waited = 0;; waited += kSharingPauseMs) {
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE || !InUse(GetLastError()) || waited >= kSharingWaitMs) return h;
    Sleep(kSharingPauseMs);
  }
}

bool ReplaceWhole(const char* name, const std::string& text, FileStamp* wrote) {
  if (wrote) *wrote = FileStamp();
  // Windows refuses to replace a read-only file, though not every
  // implementation of its API does (Wine): asked here as well.
  DWORD attributes = GetFileAttributesA(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string tmp;
  HANDLE h = CreateTemporary(name, &tmp);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(h, text) && FlushFileBuffers(h);
  ok = CierraFichero(h) && ok;
  // Taken of the file under its private name, before anyone else can reach
  // it; the rename keeps what the stamp holds.
  if (ok && wrote) *wrote = StampOf(tmp.c_str());
  ok = ok && ReplaceWith(tmp.c_str(), name);
  if (!ok) {
    // The first error is the one told, not the removal's.
    DWORD err = GetLastError();
    if (wrote) *wrote = FileStamp();
    DeleteFileA(tmp.c_str());
    SetLastError(err);
    return false;
  }
  return true;
}
