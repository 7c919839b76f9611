// What the exe links of /proc name: the main module's path of a process.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv {

// What an exe link (/proc/PID/exe, /proc/PID/task/TID/exe) names: a path,
// an image that is no file, or nothing readable (errno says why). A relative
// link is taken from /proc.
enum class ExeName { kNamed, kNoFile, kUnread };
ExeName NameExeLink(const char* link, std::string* path);

// The main module's path from /proc/PID/exe (or a live thread's link once the
// main thread has ended), " (deleted)" dropped only for a removed file; false
// when refused or when the image is no file (an anonymous memory file).
// there, if given: whether the reading itself saw the process (refused, or
// its process group found); false tells nothing.
bool ReadExePath(pid_t pid, std::string* path, bool* there = nullptr);

}  // namespace qv
