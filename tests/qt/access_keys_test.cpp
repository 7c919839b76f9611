// The access keys of every dialog template of the program's resource script,
// read as the layer reads it: within one window no two controls may share a
// letter, or Alt and that letter only moves the focus between them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/rcfile.h"

namespace {

std::string Script() {
  std::ifstream in(QV_RC_FILE, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The letter after the one '&' that is not doubled, folded; 0 for none.
char AccessKey(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); i++) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      i++;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// Only buttons and labels show their text with its marks.
bool ShowsMarks(const qv::DlgItem& item) {
  std::string cls;
  for (char c : item.cls) cls += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (cls == "button") return true;
  return cls == "static" && !(item.style & SS_NOPREFIX);
}

TEST(AccessKeys, HowTheMarkIsRead) {
  const struct {
    const char* text;
    char key;
  } cases[] = {
      {"&Close", 'c'}, {"C&hange...", 'h'}, {"E&xit", 'x'},   {"a&&b", 0},
      {"a&&&B", 'b'},  {"CPU 0", 0},        {"trailing&", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AccessKey(c.text), c.key) << c.text;
}

TEST(AccessKeys, DistinctWithinEveryDialog) {
  const std::string script = Script();
  ASSERT_FALSE(script.empty()) << "cannot read " << QV_RC_FILE;
  std::vector<std::string> names = qv::DialogNames(script);
  // The table covers the windows that the program shows, whatever comes later.
  for (const char* known : {"DIALOG", "RULES", "PROCESSORS"}) {
    bool listed = false;
    for (const std::string& n : names) listed = listed || n == known;
    EXPECT_TRUE(listed) << known << " is not among the templates read";
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    qv::DlgTemplate t;
    std::string err;
    ASSERT_TRUE(qv::ReadDialogTemplate(script, name, &t, &err)) << err;
    std::map<char, std::string> owner;
    for (const qv::DlgItem& item : t.items) {
      char key = ShowsMarks(item) ? AccessKey(item.text) : 0;
      if (!key) continue;
      auto seen = owner.emplace(key, item.text);
      EXPECT_TRUE(seen.second) << "\"" << item.text << "\" and \"" << seen.first->second << "\" share Alt+" << key;
    }
  }
}

}  // namespace
