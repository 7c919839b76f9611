// Temporary folders of the tests, benchmarks and fuzz targets, on every
// build.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace qvtest {

// A fresh folder under the system's temporary folder ($TMPDIR on Linux) whose
// name starts with prefix, open to its owner alone as mkdtemp makes it; empty
// on failure.
inline std::string MakeTempDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return std::string();
  std::mt19937_64 rng(std::random_device{}() ^
                      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int i = 0; i < 100; ++i) {
    fs::path p = base / (prefix + std::to_string(rng()));
    if (!fs::create_directory(p, ec)) continue;
    fs::permissions(p, fs::perms::owner_all, ec);
    return p.string();
  }
  return std::string();
}

// Removes path with everything in it; links are removed, never followed.
inline void RemoveTree(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

}  // namespace qvtest
