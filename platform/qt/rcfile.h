// Reader of the program's resource script: the parts that the Linux layer
// needs at run time (dialog templates and the file names of icons).
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

namespace qv {

struct DlgItem {
  std::string cls;  // as written: "Button", "ListBox", ...
  std::string text;
  int id = 0;  // 16 bits, as the dialog manager reports it (-1 is 65535)
  DWORD style = 0;
  DWORD exstyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DlgTemplate {
  DWORD style = 0;
  DWORD exstyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  int pointSize = 0;
  std::string face;
  std::vector<DlgItem> items;
};

// Finds the dialog called name ("DIALOG", or "#5" / "5" for a numbered one) in
// the script text. On failure *error says why.
bool ReadDialogTemplate(const std::string& script, const std::string& name, DlgTemplate* out, std::string* error);

// The names of every dialog template in the script, in their order there.
std::vector<std::string> DialogNames(const std::string& script);

// The file named by the ICON statement of that resource name, or "".
std::string FindIconFile(const std::string& script, const std::string& name);

}  // namespace qv
