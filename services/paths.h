// What the path of a --set or of the rules window's "&Add..." names, looked
// at before any rule is stored: the file that the system names a program run
// from it by, or a refusal.
#pragma once

#include <string>

struct Target {
  bool refused = false;  // and told on standard error
  std::string why;       // of a refusal, for a window to show
  std::string file;      // the file the rule is for
  std::string note;      // told on standard output once the rule is stored
};

// The path is looked at through a handle that reads nothing, so that a
// device, a FIFO or a socket is told as what it is and never opened; only a
// regular file is read (for a "#!" line), and only the very file looked at.
Target LookAt(const std::string& given);
