// A fresh folder per test, removed afterwards, and whole-file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/tempdir.h"

namespace qvtest {

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("qv-test-");
    ASSERT_FALSE(dir_.empty()) << "no scratch folder";
  }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const std::string& name) const { return (std::filesystem::path(dir_) / name).string(); }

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

  std::string dir_;
};

}  // namespace qvtest
