#include "services/errors.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "services/folder.h"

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

std::string OnOneLine(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if ((unsigned char)c < 0x20 || c == 0x7f) c = '?';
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
