// A fresh folder per test and whole-file helpers, on every build.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    std::random_device rd;
    std::mt19937_64 rng(rd() ^ static_cast<unsigned long long>(
                                    std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < 100; ++i) {
      fs::path p = fs::temp_directory_path() / ("qv-test-" + std::to_string(rng()));
      std::error_code ec;
      if (fs::create_directory(p, ec)) {
        dir_ = p;
        return;
      }
    }
    FAIL() << "no scratch folder";
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
  }
  static std::string Get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  std::filesystem::path dir_;
};

// The captured standard output. Windows' text-mode stdout turns each "\n"
// of a "\r\n" into "\r\n" again; the bytes the program asked for are what is
// compared.
inline std::string Normalised(std::string s) {
#ifdef _WIN32
  for (size_t at; (at = s.find("\r\r\n")) != std::string::npos;) s.erase(at, 1);
#endif
  return s;
}
