// Readers of the texts of /proc and /sys: pure, they look at nothing on disk
// (each has a fuzz target).
#pragma once

#include <sched.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace qv {

// What the text of an exe link says before anything is looked at on disk.
struct ExeLinkMarks {
  bool absolute = false;     // a path at all ("anon_inode:..." is none)
  bool deletedMark = false;  // ends in " (deleted)", with something before it
  bool memfdName = false;    // named as an anonymous memory file is
};
ExeLinkMarks MarksOfExeLink(const char* text, size_t n);
struct ExeLink : ExeLinkMarks {
  std::string path;  // the text as read
};
ExeLink ReadExeLinkText(const char* text, size_t n);

// The kernel's mark of a removed file at the end of a link's or a map's path.
constexpr char kDeletedMark[] = " (deleted)";
constexpr size_t kDeletedLength = sizeof(kDeletedMark) - 1;
bool EndsDeleted(const char* text, size_t n);

// One line of /proc/PID/maps that maps a file by path.
struct MapsLine {
  uintptr_t start = 0;
  bool executable = false;
  unsigned major = 0, minor = 0;  // the file's device
  unsigned long long inode = 0;
  std::string path;  // as written, any " (deleted)" mark included
};
std::vector<MapsLine> ReadMapsText(const char* text, size_t n);
// The real and effective user of a /proc/PID/status text.
bool ReadStatusUids(const char* text, size_t n, uint32_t* real, uint32_t* effective);

}  // namespace qv
