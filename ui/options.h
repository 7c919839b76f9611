// The command line: the same options on every platform.
#pragma once

#include <stdio.h>

#include "platform/win.h"

struct Options {
  enum Action { kResident, kHelp, kVersion };
  Action action = kResident;
  const char* dir = nullptr;  // the working folder, as given
};

// Reads argv (argv[0] is the program). False after one message on standard
// error, for input the program must refuse before it changes anything: the
// caller ends with status 2.
bool ParseOptions(int argc, char** argv, Options* options);
void PrintHelp(FILE* out);
void PrintVersion(FILE* out);
// Makes options.dir the working folder; false after a message on standard
// error. Done before anything of the folder is read.
bool EnterFolder(const Options& options);
// What WinMain does with a command line other than the plain start; -1 for
// the plain start, else the program's exit status.
int RunOptions(const Options& options);
