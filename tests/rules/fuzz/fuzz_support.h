// One scratch file per fuzzing process; the readers take file names.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "tests/support/tempdir.h"

inline const std::string& ScratchFile() {
  static std::string path = [] {
    static std::string dir = qvtest::MakeTempDir("qv-fuzz-");
    if (dir.empty()) abort();
    std::string p = dir + "/input";
    atexit([] { qvtest::RemoveTree(dir); });
    // The statistics lines would drown libFuzzer's own output.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    return p;
  }();
  return path;
}

inline void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}
