// A fresh folder per test, removed afterwards, and whole-file helpers; or
// that folder entered as the working folder.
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

// The scratch folder as the working folder, where the program keeps its
// data.txt; the folder of before is entered again afterwards.
class EnteredScratch : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    if (HasFatalFailure()) return;
    std::error_code e;
    before_ = std::filesystem::current_path(e);
    ASSERT_FALSE(e) << "no working folder";
    std::filesystem::current_path(dir_, e);
    ASSERT_FALSE(e) << "cannot enter " << dir_;
  }
  void TearDown() override {
    std::error_code e;
    std::filesystem::current_path(before_, e);
    if (e) ADD_FAILURE() << "cannot go back to " << before_;
    Scratch::TearDown();
  }

 private:
  std::filesystem::path before_;
};

}  // namespace qvtest
