// What tells one state of a file from another without reading it: which file
// the name denotes (volume and file index), its size and its last write time.
// A replace by rename keeps size and time but not the file; an edit in place
// keeps the file but moves the time.
#pragma once

#include "platform/win.h"

struct FileStamp {
  enum Kind { kUnknown, kMissing, kPresent } kind = kUnknown;
  DWORD volume = 0, indexHigh = 0, indexLow = 0, sizeHigh = 0, sizeLow = 0;
  FILETIME written = {0, 0};
};

// Asks nothing of the file's content and takes no share of it, so a writer
// of the file is never refused on our account. kUnknown when the name cannot
// be looked at (no permission on the folder, not a file, no handles left).
FileStamp StampOf(const char* name);
// An unknown stamp equals none, itself included: nothing can be said of it.
bool SameStamp(const FileStamp& a, const FileStamp& b);
