#include "services/errors.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "services/folder.h"
#include "util/utf8.h"

bool rulesErrorsInBox = true;
const char* programName = "quorvane";

std::string ErrorText(DWORD error) {
  char reason[512];
  DWORD len = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, reason,
                             sizeof reason, NULL);
  if (len == 0) {
    snprintf(reason, sizeof reason, "error %lu", (unsigned long)error);
    len = (DWORD)strlen(reason);
  }
  while (len > 0 && (reason[len - 1] == '\r' || reason[len - 1] == '\n' || reason[len - 1] == ' ')) len--;
  std::string why(reason, len);
  if (why.empty() || why.back() != '.') why += '.';
  return why;
}

bool IsFolder(const char* path) {
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return true;
  // A link is looked at itself; a separator after it names what it leads to.
  if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  attrs = GetFileAttributesA((std::string(path) + "/").c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

void ShowRulesError(HWND owner, const char* action, const char* file, DWORD error) {
  // A folder opens as no file on either system, refused as if for want of
  // permission, which is not what the user must change; said in our words,
  // as not every system has a text for it.
  bool folder = error == ERROR_ACCESS_DENIED && file && *file && IsFolder(file);
  ShowRulesProblem(owner, action, file, folder ? "It is a folder, not a file." : ErrorText(error));
}

void ShowRulesProblem(HWND owner, const char* action, const char* file, const std::string& why) {
  // The full path: the user may not know which folder the program started in.
  std::string path = file ? file : "";
  if (file && *file) FullPathOf(file, &path);

  std::string text = std::string(action ? action : "") + " " + path + ": " + why;
  Complain(text);  // one line, whatever bytes the name holds
  if (rulesErrorsInBox) MessageBoxA(owner, text.c_str(), "Quorvane", MB_OK | MB_ICONERROR);
}

std::string OnOneLine(const std::string& text, bool keepTabs) {
  std::string s;
  s.reserve(text.size());
  // Another code page than UTF-8 spells no C1 control, no direction mark
  // and no separator with its 8-bit bytes, which are its letters.
  const bool utf8 = GetACP() == CP_UTF8;
  for (size_t at = 0; at < text.size();) {
    char32_t code = static_cast<unsigned char>(text[at]);
    size_t len = utf8 ? Utf8CharAt(text, at, &code) : 1;
    // A byte of no character stands for none, and a terminal may still take
    // it for a control (0x9b is CSI to one that reads 8-bit controls).
    bool hidden = utf8 ? len == 0 || ActsOnText(code) : code < 0x20 || code == 0x7f;
    if (hidden && !(keepTabs && code == '\t')) {
      s += '?';
      at += len ? len : 1;
    } else {
      s.append(text, at, len);
      at += len;
    }
  }
  return s;
}

void Complain(const std::string& text) {
  fprintf(stderr, "%s: %s\n", programName, OnOneLine(text).c_str());
  fflush(stderr);
}

bool Tell(const std::string& text) {
  printf("%s: %s\n", programName, OnOneLine(text).c_str());
  return fflush(stdout) == 0 && !ferror(stdout);
}
