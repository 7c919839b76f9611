/*
 * Reads, writes and deletes the value under the current user's Run key that starts the program for
 * the working folder. Both public functions look at two value names, the folder's key and its
 * unfolded form, so an entry under either counts as on, and a successful change leaves none under
 * the unfolded name when the two differ.
 */
#include "services/autostart.h"

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "services/folder.h"
#include "util/cmdline.h"

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool Exe(std::string* out) {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(NULL, buf.data(), (DWORD)buf.size());
    if (n == 0) return false;
    // A cut-off path fills the buffer, so a length of size - 1 or more is tried again: of 260
    // bytes, 258 is accepted and 259 doubles the buffer to 520.
    if (n < buf.size() - 1) {
      out->assign(buf.data(), n);
      return true;
    }
    if (buf.size() > 65536) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    buf.resize(buf.size() * 2);
  }
}

bool HasValue(HKEY key, const std::string& name) {
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, name.c_str(), NULL, &type, NULL, NULL);
  return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

LONG DeleteValue(HKEY key, const std::string& name) {
  LONG rc = RegDeleteValueA(key, name.c_str());
  // A value already gone counts as deleted, so switching off twice succeeds.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace

// One entry per folder, named by the folder's key; an entry of an earlier
// version, named by the folder as written, counts too and is replaced.
bool StartAtLoginEnabled() {
  std::string name = FolderKey(), old = UnfoldedFolderKey();
  if (name.empty()) return false;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  bool on = HasValue(key, name) || (old != name && HasValue(key, old));
  RegCloseKey(key);
  return on;
}

BOOL SetStartAtLogin(bool on) {
  std::string folder, exe;
  std::string name = FolderKey(), old = UnfoldedFolderKey();
  if (!FullPathOf(".", &folder) || name.empty() || (on && !Exe(&exe))) return FALSE;
  HKEY key;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL);
  if (rc != ERROR_SUCCESS) {
    SetLastError((DWORD)rc);
    return FALSE;
  }
  if (on) {
    std::string command = QuoteArgument(exe) + " --dir " + QuoteArgument(folder);
    // The size of a REG_SZ value includes its terminating NUL, hence the + 1.
    rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, (const BYTE*)command.c_str(), (DWORD)command.size() + 1);
  } else {
    rc = DeleteValue(key, name);
  }
  // Runs only after the first step succeeded, so a failed write leaves the old entry in force.
  if (rc == ERROR_SUCCESS && old != name) rc = DeleteValue(key, old);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) SetLastError((DWORD)rc);
  return rc == ERROR_SUCCESS;
}
