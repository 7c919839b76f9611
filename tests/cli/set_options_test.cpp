// What --set takes for its processors: a list of any width, or "@" and a
// text kept as written once its form is read (which sets this machine has
// is told later, when it is stored).
#include <gtest/gtest.h>

#include <string>

#include "cli/options.h"

namespace {

TEST(SetOptions, ProcessorsAndAtTexts) {
  struct Case {
    const char* cpus;
    bool taken;
    const char* processors;  // the list taken, for a plain one
    const char* at;          // the text kept, for an "@" one
  } cases[] = {
      {"0-1", true, "0-1", ""},
      {"31", true, "31", ""},
      {"0-7,64-71", true, "0-7,64-71", ""},
      {"8191", true, "8191", ""},
      {"8192", false, "", ""},
      {"@0-7,64-71", true, "", "0-7,64-71"},
      {"@performance", true, "", "performance"},
      {"@One-Per-Core", true, "", "One-Per-Core"},
      {"@cache:2,0-1", true, "", "cache:2,0-1"},
      {"@node:1", true, "", "node:1"},
      {"@package:7, 3", true, "", "package:7, 3"},
      {"@", false, "", ""},
      {"@fast", false, "", ""},
      {"@cache:", false, "", ""},
      {"@0-", false, "", ""},
      {"@0|3", false, "", ""},
      {"@0\n/x|3", false, "", ""},
      {"@8192", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpus);
    char prog[] = "quorvane", set[] = "--set", path[] = "/opt/a";
    std::string cpus = c.cpus;
    char* argv[] = {prog, set, path, cpus.data(), nullptr};
    Options options;
    testing::internal::CaptureStderr();
    bool ok = ParseOptions(4, argv, &options);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.taken, ok) << err;
    if (!ok) {
      EXPECT_NE(std::string::npos, err.find(c.cpus[0] == '@' ? "bad set" : "bad processor list")) << err;
      continue;
    }
    EXPECT_EQ(c.processors, FormatCpuSet(options.processors));
    EXPECT_EQ(c.at, options.at);
    EXPECT_EQ(options.processors.Low32(), options.mask);
  }
}

}  // namespace
