// The command line: the same options on every platform.
#pragma once

#include <stdio.h>

#include <string>

#include "platform/win.h"
#include "util/cpuset.h"

struct Options {
  enum Action { kResident, kHelp, kVersion, kList, kSet, kRemove, kHeadless, kMap, kStatus };
  Action action = kResident;
  const char* dir = nullptr;      // the working folder, as given
  std::string path;               // --set, --remove: lower-cased, as the dialog stores it
  std::string given;              // --set: the path as given, to find its file by
  DWORD mask = 0;                 // --set: the processors of 0 to 31; 0 for "all"
  CpuSet processors;              // --set: every processor; empty for "all" or an "@" rule
  std::string at;                 // --set: the text after '@', stored as written; "" for none
  bool json = false;              // --status: one JSON object a line
  const char* metrics = nullptr;  // --headless: the metrics file, as given
};

// Reads argv (argv[0] is the program). False after one message on standard
// error, for input the program must refuse before it changes anything: the
// caller ends with status 2.
bool ParseOptions(int argc, char** argv, Options* options);
// False for the program with no windows, whose plain start is refused.
extern bool programHasWindows;

// False when out could not take the text.
bool PrintHelp(FILE* out);
bool PrintVersion(FILE* out);
// Makes options.dir the working folder; false after a message on standard
// error. Done before anything of the folder is read.
bool EnterFolder(const Options& options);
// What WinMain does with a command line other than the plain start: the
// program's exit status.
int RunOptions(const Options& options);
