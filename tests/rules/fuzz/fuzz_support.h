// One scratch file per fuzzing process; the readers take file names.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

inline const std::string& ScratchFile() {
  static std::string path = [] {
    char dir[] = "/tmp/qv-fuzz-XXXXXX";
    if (!mkdtemp(dir)) abort();
    std::string p = std::string(dir) + "/input";
    static std::string cleanup = dir;
    atexit([] {
      unlink((cleanup + "/input").c_str());
      unlink((cleanup + "/input.tmp").c_str());
      unlink((cleanup + "/again").c_str());
      rmdir(cleanup.c_str());
    });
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
