// The texts of the error codes that the layer sets, as FormatMessageA gives them.
#include <stdio.h>
#include <string.h>

#include "platform/linux_kernel/errors.h"
#include "platform/win.h"

namespace {

struct Text {
  DWORD code;
  const char* text;
};

// Worded for a Linux user: the code stands for the errno that the layer translated.
const Text kTexts[] = {
    {ERROR_SUCCESS, "Success."},
    {ERROR_FILE_NOT_FOUND, "No such file."},
    {ERROR_PATH_NOT_FOUND, "No such folder, or a part of the path is not a folder."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many open files."},
    {ERROR_ACCESS_DENIED, "Permission denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory."},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to another file system."},
    {ERROR_WRITE_FAULT, "Write error on the device."},
    {ERROR_READ_FAULT, "Read error on the device."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another process."},
    {ERROR_LOCK_VIOLATION, "The file is locked by another process."},
    {ERROR_HANDLE_DISK_FULL, "No space left on the device."},
    {ERROR_CANT_RESOLVE_FILENAME, "A loop of links, or a chain of links too long to follow."},
    {ERROR_NOT_SUPPORTED, "Not supported for this kind of file (not a regular file)."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "Invalid argument."},
    {ERROR_DISK_FULL, "No space left on the device."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small."},
    {ERROR_INVALID_NAME, "The name is not valid."},
    {ERROR_DIRECTORY, "Not a folder."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_UNICODE_TRANSLATION, "The name is not valid UTF-8 text."},
    {ERROR_FILENAME_EXCED_RANGE, "The name is too long."},
    {ERROR_MOD_NOT_FOUND, "The module was not found."},
    {ERROR_PROC_NOT_FOUND, "The procedure was not found."},
    {ERROR_NEGATIVE_SEEK, "The position would be before the start of the file."},
    {ERROR_NOT_LOCKED, "The region is not locked."},
    {ERROR_ALREADY_EXISTS, "The name exists already."},
    {ERROR_PARTIAL_COPY, "Only part of the memory could be read."},
    {ERROR_MR_MID_NOT_FOUND, "There is no text for this message number."},
    {ERROR_GEN_FAILURE, "The operation failed."},
};

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD id, DWORD, LPSTR buf, DWORD size, va_list*) {
  // Only the system's table, into the caller's buffer.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) ||
      (flags & (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !buf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = nullptr;
  for (const Text& t : kTexts)
    if (t.code == id) text = t.text;
  // An errno kept as itself: the system's own words, ended as ours are.
  char own[256];
  if (!text && id >= qv::kErrnoCodes && id < qv::kErrnoCodesEnd) {
    const char* said = strerror_r(static_cast<int>(id - qv::kErrnoCodes), own, sizeof own - 1);
    if (said != own) snprintf(own, sizeof own - 1, "%s", said);
    size_t len = strlen(own);
    if (len && own[len - 1] != '.') memcpy(own + len, ".", 2);
    text = own;
  }
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Windows ends a system text with a line break, unless a width is given.
  const char* end = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) ? "" : "\r\n";
  size_t n = strlen(text) + strlen(end);
  if (n + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(buf, text, strlen(text));
  memcpy(buf + strlen(text), end, strlen(end) + 1);
  return static_cast<DWORD>(n);
}
