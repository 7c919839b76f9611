/*
 * Keeps a start-at-login entry for the current working folder under the user's Run key in the
 * registry. Reading and writing both derive the value's name from that folder, so they address the
 * same entry only while the process stays in it. Switching on stores a command with the quoted
 * executable path and folder; switching off deletes the value.
 */
#include "ui/autostart.h"

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/win.h"
#include "util/cmdline.h"

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// GetFullPathNameA returns the length without the terminator when the path fits, but the size
// needed when it does not. A path of 300 characters first returns 301, and the second call, with
// 302 bytes, returns 300.
bool Folder(std::string* out) {
  std::vector<char> buf(MAX_PATH);
  DWORD n = GetFullPathNameA(".", (DWORD)buf.size(), buf.data(), NULL);
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFullPathNameA(".", (DWORD)buf.size(), buf.data(), NULL);
  }
  if (n == 0 || n >= buf.size()) return false;
  out->assign(buf.data(), n);
  return true;
}

bool Exe(std::string* out) {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(NULL, buf.data(), (DWORD)buf.size());
    if (n == 0) return false;
    // A truncated name fills the buffer, so only a shorter result is accepted. The buffer doubles
    // from 260, and the search gives up after 66560 bytes.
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

// "Quorvane-" and 16 hex digits of the folder's path, so that copies in
// other folders keep entries of their own.
std::string ValueName(const std::string& folder) {
  // This is 64-bit FNV-1a, where overflow wraps by design. Changing it, or the spelling or case of
  // the folder, gives another name and orphans the stored entry.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : folder) h = (h ^ c) * 0x100000001b3ull;
  char name[32];
  snprintf(name, sizeof name, "Quorvane-%016llx", (unsigned long long)h);
  return name;
}

}  // namespace

bool StartAtLoginEnabled() {
  std::string folder;
  if (!Folder(&folder)) return false;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  // Asks only for existence and type; the stored command is not compared.
  LONG rc = RegQueryValueExA(key, ValueName(folder).c_str(), NULL, &type, NULL, NULL);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

bool SetStartAtLogin(bool on) {
  std::string folder, exe;
  if (!Folder(&folder) || (on && !Exe(&exe))) return false;
  HKEY key;
  LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL);
  if (rc != ERROR_SUCCESS) {
    SetLastError((DWORD)rc);
    return false;
  }
  std::string name = ValueName(folder);
  if (on) {
    std::string command = QuoteArgument(exe) + " --dir " + QuoteArgument(folder);
    // The size counts the terminating zero, as REG_SZ data requires.
    rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, (const BYTE*)command.c_str(), (DWORD)command.size() + 1);
  } else {
    rc = RegDeleteValueA(key, name.c_str());
    // An entry that is already absent counts as switched off.
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) SetLastError((DWORD)rc);
  return rc == ERROR_SUCCESS;
}
