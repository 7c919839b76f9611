/*
 * Takes a file's identity, size and write time through a handle opened without read or write
 * access, and compares two such records field by field.
 */
#include "rules/stamp.h"

FileStamp StampOf(const char* name) {
  FileStamp s;
  HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    // Only these two errors show that the name is absent; after any other the kind stays kUnknown,
    // which SameStamp never matches.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) s.kind = FileStamp::kMissing;
    return s;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    s.kind = FileStamp::kPresent;
    s.volume = info.dwVolumeSerialNumber;
    s.indexHigh = info.nFileIndexHigh;
    s.indexLow = info.nFileIndexLow;
    s.sizeHigh = info.nFileSizeHigh;
    s.sizeLow = info.nFileSizeLow;
    s.written = info.ftLastWriteTime;
  }
  CloseHandle(h);
  return s;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  if (a.kind == FileStamp::kUnknown || a.kind != b.kind) return false;
  // Two missing files are equal without a look at the other fields, which StampOf leaves at zero.
  if (a.kind == FileStamp::kMissing) return true;
  return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow && a.sizeHigh == b.sizeHigh &&
         a.sizeLow == b.sizeLow && a.written.dwLowDateTime == b.written.dwLowDateTime &&
         a.written.dwHighDateTime == b.written.dwHighDateTime;
}
