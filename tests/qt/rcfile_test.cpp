// How the resource-script reader splits text into tokens: the line an error
// names, the forms of numbers and texts, and what comments and preprocessor
// lines hide.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/qt/rcfile.h"

namespace {

struct ErrorCase {
  const char* name;
  const char* script;
  const char* error;
};

const ErrorCase kErrors[] = {
    {"a block comment's lines count", "/* one\ntwo\nthree */\nD DIALOG 0, 0, 1, 1\nSTYLE WS_BOGUS\nBEGIN\nEND\n",
     "line 5: unknown name WS_BOGUS"},
    {"preprocessor lines count, indented ones too",
     "#include <windows.h>\n  #define X 1\nD DIALOG 0, 0, 1, 1\nSTYLE WS_BOGUS\nBEGIN\nEND\n",
     "line 4: unknown name WS_BOGUS"},
    {"an escaped newline in a text is no line",
     "D DIALOG 0, 0, 1, 1\nCAPTION \"a\\nb\\nc\"\nSTYLE WS_BOGUS\nBEGIN\nEND\n", "line 3: unknown name WS_BOGUS"},
    {"a line comment ends at its line",
     "D DIALOG 0, 0, 1, 1 // STYLE WS_BOGUS\nSTYLE WS_POPUP | WS_OTHER\nBEGIN\nEND\n", "line 2: unknown name WS_OTHER"},
    {"a '#' inside a line is no preprocessor line",
     "D DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP\n # fine\nCAPTION # \"x\"\nBEGIN\nEND\n", "line 4: text expected"},
};

TEST(ScriptTokens, ErrorsNameTheirLine) {
  for (const ErrorCase& c : kErrors) {
    qv::DlgTemplate t;
    std::string err;
    EXPECT_FALSE(qv::ReadDialogTemplate(c.script, "D", &t, &err)) << c.name;
    EXPECT_EQ(err, c.error) << c.name;
  }
}

struct FormCase {
  const char* name;
  const char* script;
  std::function<void(const qv::DlgTemplate&)> check;
};

const FormCase kForms[] = {
    {"numbers in hex, octal and with suffixes", "D DIALOG 0x10, 010, 12L, 7UL\nBEGIN\nEND\n",
     [](const qv::DlgTemplate& t) {
       EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy}), (std::vector<int>{16, 8, 12, 7}));
     }},
    {"escapes and doubled quotes in a text",
     "D DIALOG 0, 0, 1, 1\nCAPTION \"tab\\there \\\"q\\\" \"\"d\"\" back\\\\slash\"\nBEGIN\nEND\n",
     [](const qv::DlgTemplate& t) { EXPECT_EQ(t.caption, "tab\there \"q\" \"d\" back\\slash"); }},
    {"comment marks inside a text are text", "D DIALOG 0, 0, 1, 1\nCAPTION \"a // b /* c */\"\nBEGIN\nEND\n",
     [](const qv::DlgTemplate& t) { EXPECT_EQ(t.caption, "a // b /* c */"); }},
    {"a block comment between tokens of one statement",
     "D DIALOG 0, /* y\n */ 2, 3, 4\nSTYLE WS_CHILD/**/|WS_VISIBLE\nBEGIN\nEND\n",
     [](const qv::DlgTemplate& t) {
       EXPECT_EQ(t.y, 2);
       EXPECT_EQ(t.style, DWORD(WS_CHILD | WS_VISIBLE));
     }},
    {"names of letters, digits and underscores",
     "D DIALOG 0, 0, 1, 1\nBEGIN\n CONTROL \"\", 1, My_Class2, 0, 0, 0, 1, 1\nEND\n",
     [](const qv::DlgTemplate& t) {
       ASSERT_EQ(t.items.size(), 1u);
       EXPECT_EQ(t.items[0].cls, "My_Class2");
     }},
};

TEST(ScriptTokens, Forms) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.name);
    qv::DlgTemplate t;
    std::string err;
    ASSERT_TRUE(qv::ReadDialogTemplate(c.script, "D", &t, &err)) << err;
    c.check(t);
  }
}

}  // namespace
