// Start at login on Windows: the value of the user's Run key, read with the
// registry's own calls, for a folder whose name holds spaces and non-ASCII
// bytes; on, read, and off again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"
#include "services/autostart.h"

namespace {

const char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Every value of the Run key whose name starts with "Quorvane-".
std::vector<std::pair<std::string, std::string>> OurValues() {
  std::vector<std::pair<std::string, std::string>> out;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRun, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    char name[256], data[2048];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    if (RegEnumValueA(key, i, name, &nameSize, NULL, &type, (LPBYTE)data, &dataSize) != ERROR_SUCCESS) break;
    if (std::string(name).rfind("Quorvane-", 0) == 0 && type == REG_SZ) out.push_back({name, data});
  }
  RegCloseKey(key);
  return out;
}

TEST(StartAtLoginOnWindows, RunValueWrittenAndRemoved) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  std::string folder = std::string(temp) + "qv login \xe9 " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
  char saved[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof saved, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(NULL, exe, sizeof exe), 0u);
  size_t before = OurValues().size();

  EXPECT_FALSE(StartAtLoginEnabled());
  ASSERT_TRUE(SetStartAtLogin(true)) << GetLastError();
  EXPECT_TRUE(StartAtLoginEnabled());
  auto values = OurValues();
  ASSERT_EQ(before + 1, values.size());
  bool found = false;
  for (auto& v : values) {
    if (v.second != "\"" + std::string(exe) + "\" --dir \"" + folder + "\"") continue;
    found = true;
    EXPECT_EQ(std::string("Quorvane-0123456789abcdef").size(), v.first.size()) << v.first;
  }
  EXPECT_TRUE(found) << "no value with the command line for " << folder;

  ASSERT_TRUE(SetStartAtLogin(true));
  EXPECT_EQ(before + 1, OurValues().size()) << "one value per folder";
  ASSERT_TRUE(SetStartAtLogin(false));
  EXPECT_FALSE(StartAtLoginEnabled());
  EXPECT_EQ(before, OurValues().size());
  EXPECT_TRUE(SetStartAtLogin(false));

  SetCurrentDirectoryA(saved);
  RemoveDirectoryA(folder.c_str());
}

}  // namespace
