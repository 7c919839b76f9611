// Start at login on Linux: the XDG autostart entry the Run key's value
// becomes, read byte for byte, read back, and removed; a folder name with
// spaces, quotes, non-ASCII and the bytes the entry format escapes; entries
// of other folders; the entry folder against planted links and other users.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/tempdir.h"
#include "services/autostart.h"
#include "services/folder.h"

namespace {

class StartAtLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = qvtest::MakeTempDir("qv-login-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_NE(nullptr, getcwd(saved_, sizeof saved_));
    const char* old = getenv("XDG_CONFIG_HOME");
    hadConfig_ = old != nullptr;
    if (old) oldConfig_ = old;
    config_ = dir_ + "/config";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    entries_ = config_ + "/autostart";
  }
  void TearDown() override {
    EXPECT_EQ(0, chdir(saved_));
    if (hadConfig_) setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    qvtest::RemoveTree(dir_);
  }
  // A working folder of that name under the scratch folder, entered.
  std::string Enter(const std::string& name) {
    std::string f = dir_ + "/" + name;
    EXPECT_EQ(0, mkdir(f.c_str(), 0700)) << name;
    EXPECT_EQ(0, chdir(f.c_str())) << name;
    return f;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    DIR* d = opendir(entries_.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
    return out;
  }
  static std::string Get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string Exe() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 ? std::string(buf, n) : "";
  }
  static std::string Query(const std::vector<std::string>& entries) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS ||
        entries.size() != 1)
      return "?";
    std::string name = entries[0].substr(0, entries[0].size() - strlen(".desktop"));
    char data[8192];
    DWORD size = sizeof data, type = 0;
    LONG rc = RegQueryValueExA(key, name.c_str(), NULL, &type, (LPBYTE)data, &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(data, size - 1) : "error " + std::to_string(rc);
  }

  std::string dir_, config_, entries_, oldConfig_;
  bool hadConfig_ = false;
  char saved_[4096];
};

TEST_F(StartAtLogin, EntryWrittenReadBackAndRemoved) {
  std::string folder = Enter("a \"b\" caf\xc3\xa9 $c 100% `d` \\e\tf");
  EXPECT_FALSE(StartAtLoginEnabled());
  ASSERT_TRUE(SetStartAtLogin(true)) << GetLastError();
  EXPECT_TRUE(StartAtLoginEnabled());
  std::vector<std::string> entries = Entries();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(0u, entries[0].find("Quorvane-"));
  EXPECT_EQ(std::string("Quorvane-0123456789abcdef.desktop").size(), entries[0].size()) << entries[0];

  // Exec: each argument quoted, with ", `, $ and \ escaped inside the quotes
  // and % doubled; then the value's own escapes: \ doubled, tab as \t.
  std::string exec =
      "\"" + Exe() + "\" \"--dir\" \"" + dir_ + "/a \\\\\"b\\\\\" caf\xc3\xa9 \\\\$c 100%% \\\\`d\\\\` \\\\\\\\e\\tf\"";
  std::string path = dir_ + "/a \"b\" caf\xc3\xa9 $c 100% `d` \\\\e\\tf";
  EXPECT_EQ("[Desktop Entry]\nType=Application\nName=Quorvane (" + path +
                ")\nComment=Pins programs to processors by the rules in " + path + "\nIcon=quorvane\nExec=" + exec +
                "\nPath=" + path + "\n",
            Get(entries_ + "/" + entries[0]));
  struct stat st;
  ASSERT_EQ(0, stat(entries_.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  ASSERT_EQ(0, stat((entries_ + "/" + entries[0]).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  // Read back as the command line it stands for.
  EXPECT_EQ("\"" + Exe() + "\" \"--dir\" \"" + folder.substr(0, folder.find("\"")) +
                "\\\"b\\\" caf\xc3\xa9 $c 100% `d` \\e\tf\"",
            Query(entries));

  ASSERT_TRUE(SetStartAtLogin(true)) << "written again in place";
  EXPECT_EQ(1u, Entries().size());
  ASSERT_TRUE(SetStartAtLogin(false));
  EXPECT_FALSE(StartAtLoginEnabled());
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(SetStartAtLogin(false)) << "nothing to remove is no failure";
}

TEST_F(StartAtLogin, OneEntryPerFolderAndWhatTheDesktopTurnedOff) {
  Enter("one");
  ASSERT_TRUE(SetStartAtLogin(true));
  Enter("two");
  EXPECT_FALSE(StartAtLoginEnabled());
  ASSERT_TRUE(SetStartAtLogin(true));
  ASSERT_EQ(2u, Entries().size());
  // A desktop's settings show the two apart.
  std::vector<std::string> names;
  for (const std::string& e : Entries()) {
    std::string text = Get(entries_ + "/" + e);
    size_t at = text.find("\nName=");
    ASSERT_NE(std::string::npos, at) << text;
    names.push_back(text.substr(at, text.find('\n', at + 1) - at));
  }
  EXPECT_NE(names[0], names[1]);
  // Turned off by the desktop's settings, the entry is no longer in force.
  for (const std::string& e : Entries()) std::ofstream(entries_ + "/" + e, std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(StartAtLoginEnabled());
  ASSERT_EQ(0, chdir("../one"));
  EXPECT_FALSE(StartAtLoginEnabled());
  ASSERT_TRUE(SetStartAtLogin(true));
  EXPECT_TRUE(StartAtLoginEnabled());
  // The file removed by hand: off.
  for (const std::string& e : Entries()) ASSERT_EQ(0, unlink((entries_ + "/" + e).c_str()));
  EXPECT_FALSE(StartAtLoginEnabled());
}

// Folders are compared ignoring the case of ASCII letters, as the single
// instance and the writers' turn compare them: one key, so one entry. An
// entry named by the folder as written (earlier versions) counts and is
// replaced by the one of the key.
TEST_F(StartAtLogin, OneKeyForAFolderWrittenInTwoCases) {
  std::string upper = Enter("Rules");
  ASSERT_TRUE(SetStartAtLogin(true));
  ASSERT_EQ(1u, Entries().size());
  const std::string entry = Entries()[0];
  EXPECT_EQ(FolderKey() + ".desktop", entry);
  Enter("rules");
  EXPECT_EQ(FolderKey() + ".desktop", entry) << "the other spelling has the same key";
  EXPECT_TRUE(StartAtLoginEnabled());
  ASSERT_TRUE(SetStartAtLogin(false));
  EXPECT_TRUE(Entries().empty());

  ASSERT_EQ(0, chdir(upper.c_str()));
  ASSERT_NE(FolderKey(), UnfoldedFolderKey());
  std::ofstream(entries_ + "/" + UnfoldedFolderKey() + ".desktop")
      << "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=/bin/true\n";
  EXPECT_TRUE(StartAtLoginEnabled()) << "an entry of an earlier version";
  ASSERT_TRUE(SetStartAtLogin(true));
  EXPECT_EQ(std::vector<std::string>{FolderKey() + ".desktop"}, Entries());
}

TEST_F(StartAtLogin, NameTheFormatCannotHold) {
  Enter("bad \xff name");
  EXPECT_FALSE(SetStartAtLogin(true));
  EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, GetLastError());
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(StartAtLoginEnabled());
}

TEST_F(StartAtLogin, NeverThroughALinkOrAFolderOthersMayWrite) {
  Enter("work");
  std::string elsewhere = dir_ + "/elsewhere";
  ASSERT_EQ(0, mkdir(config_.c_str(), 0700));
  ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0700));
  ASSERT_EQ(0, symlink(elsewhere.c_str(), entries_.c_str()));
  EXPECT_FALSE(SetStartAtLogin(true));
  EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
  ASSERT_EQ(0, unlink(entries_.c_str()));

  ASSERT_EQ(0, mkdir(entries_.c_str(), 0777));
  ASSERT_EQ(0, chmod(entries_.c_str(), 0777));
  EXPECT_FALSE(SetStartAtLogin(true)) << "a folder others may write";
  ASSERT_EQ(0, chmod(entries_.c_str(), 0700));

  // A link planted under the entry's name is replaced, not written through.
  ASSERT_TRUE(SetStartAtLogin(true));
  std::string entry = entries_ + "/" + Entries()[0];
  std::string victim = elsewhere + "/victim";
  std::ofstream(victim) << "kept";
  ASSERT_EQ(0, unlink(entry.c_str()));
  ASSERT_EQ(0, symlink(victim.c_str(), entry.c_str()));
  EXPECT_FALSE(StartAtLoginEnabled()) << "a link is no entry of ours";
  ASSERT_TRUE(SetStartAtLogin(true));
  struct stat st;
  ASSERT_EQ(0, lstat(entry.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ("kept", Get(victim));
  EXPECT_EQ(1u, Entries().size());
}

// What a desktop makes of the entry: GLib's own reader of desktop entries
// (gio launch) starts a script of ours as the login would, and the script
// sees the folder and every argument as they were given.
TEST_F(StartAtLogin, ADesktopStartsItInTheFolderWithTheArguments) {
  if (access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "no gio (libglib2.0-bin)";
  std::string folder = Enter("a \"b\" caf\xc3\xa9 $c 100% `d` \\e\tf \\");
  std::string script = dir_ + "/print args";
  std::string seen = dir_ + "/seen";
  std::ofstream(script) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >'" << seen << "'\n";
  ASSERT_EQ(0, chmod(script.c_str(), 0700));
  // As ui/autostart.cpp writes it: quoted, a backslash before a quote and at
  // the end doubled.
  std::string quoted = "\"" + dir_ + "/a \\\"b\\\" caf\xc3\xa9 $c 100% `d` \\e\tf \\\\\"";
  std::string command = "\"" + script + "\" --dir " + quoted;
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                           NULL, 0, KEY_SET_VALUE, NULL, &key, NULL));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, "Quorvane-gio", 0, REG_SZ, (const BYTE*)command.c_str(), (DWORD)command.size() + 1));
  RegCloseKey(key);
  std::string launch = "gio launch '" + entries_ + "/Quorvane-gio.desktop' </dev/null >/dev/null 2>&1";
  ASSERT_EQ(0, system(launch.c_str()));
  auto done = [&] {
    std::string s = Get(seen);
    return std::count(s.begin(), s.end(), ']') >= 2;
  };
  for (int i = 0; i < 1200 && !done(); ++i) usleep(50000);  // a minute, against a hang only
  EXPECT_EQ(folder + "\n[--dir]\n[" + folder + "]\n", Get(seen));
}

TEST_F(StartAtLogin, DefaultFolderUnderHome) {
  unsetenv("XDG_CONFIG_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", dir_.c_str(), 1);
  Enter("work");
  bool on = SetStartAtLogin(true);
  bool seen = access((dir_ + "/.config/autostart").c_str(), F_OK) == 0 && StartAtLoginEnabled();
  bool off = SetStartAtLogin(false);
  if (home.empty()) unsetenv("HOME");
  else setenv("HOME", home.c_str(), 1);
  EXPECT_TRUE(on);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(off);
}

}  // namespace
