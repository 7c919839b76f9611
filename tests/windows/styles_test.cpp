// The visual-style loader against the system's own "uxtheme.dll" (Wine's
// here): the thirteen entry points as the library exports them, a second
// InitStyles, the release, and the 8-bit font answer against the wide one.
#include <gtest/gtest.h>
#include <string.h>

#include "platform/win.h"
#include "ui/styles.h"

namespace {

FARPROC Real(const char* name) { return GetProcAddress(GetModuleHandleA("uxtheme.dll"), name); }
void* P(FARPROC p) { return reinterpret_cast<void*>(p); }
template <typename T>
void* P(T p) {
  return reinterpret_cast<void*>(p);
}

TEST(StylesOnWindows, LooksUpTheSystemLibraryAndForgetsItAtTheEnd) {
  InitStyles();
  ASSERT_NE(hUxTheme, nullptr) << "the system has uxtheme.dll";
  EXPECT_EQ(hUxTheme, GetModuleHandleA("uxtheme.dll"));
  const struct {
    void* pointer;
    const char* name;
  } entries[] = {
#define QV_ENTRY(variable, name, result, params) {P(variable), name},
      QV_STYLE_ENTRY_POINTS(QV_ENTRY)
#undef QV_ENTRY
  };
  for (const auto& e : entries) {
    EXPECT_NE(e.pointer, nullptr) << e.name;
    EXPECT_EQ(e.pointer, P(Real(e.name))) << e.name;
  }

  // A second InitStyles keeps what the first found; DoneStyles forgets it.
  // (Whether the reference goes too is not visible here: the system keeps
  // the library loaded for itself under Wine; the Linux build's test counts
  // the references.)
  HMODULE first = hUxTheme;
  InitStyles();
  EXPECT_EQ(hUxTheme, first);
  DoneStyles();
  EXPECT_EQ(hUxTheme, nullptr);
  EXPECT_EQ(P(OpenThemeData), nullptr);
  EXPECT_EQ(P(IsThemeActive), nullptr);
  DoneStyles();  // nothing loaded: nothing done
  EXPECT_EQ(hUxTheme, nullptr);
}

TEST(StylesOnWindows, SysFontIsTheLibrarysAnswerIn8Bits) {
  InitStyles();
  ASSERT_NE(GetThemeSysFontW, nullptr);
  const int TMT_MSGBOXFONT = 805;  // the message-box font, answered with no theme too
  LOGFONTW wide;
  memset(&wide, 0, sizeof wide);
  HRESULT expected = GetThemeSysFontW(nullptr, TMT_MSGBOXFONT, &wide);
  LOGFONTA narrow;
  memset(&narrow, 0x5A, sizeof narrow);
  ASSERT_EQ(expected, S_OK) << "the system font is answered with no theme";
  EXPECT_EQ(GetThemeSysFont(nullptr, TMT_MSGBOXFONT, &narrow), expected);
  {
    EXPECT_EQ(narrow.lfHeight, wide.lfHeight);
    EXPECT_EQ(narrow.lfWidth, wide.lfWidth);
    EXPECT_EQ(narrow.lfEscapement, wide.lfEscapement);
    EXPECT_EQ(narrow.lfOrientation, wide.lfOrientation);
    EXPECT_EQ(narrow.lfWeight, wide.lfWeight);
    EXPECT_EQ(narrow.lfItalic, wide.lfItalic);
    EXPECT_EQ(narrow.lfUnderline, wide.lfUnderline);
    EXPECT_EQ(narrow.lfStrikeOut, wide.lfStrikeOut);
    EXPECT_EQ(narrow.lfCharSet, wide.lfCharSet);
    EXPECT_EQ(narrow.lfOutPrecision, wide.lfOutPrecision);
    EXPECT_EQ(narrow.lfClipPrecision, wide.lfClipPrecision);
    EXPECT_EQ(narrow.lfQuality, wide.lfQuality);
    EXPECT_EQ(narrow.lfPitchAndFamily, wide.lfPitchAndFamily);
    char face[LF_FACESIZE * 2] = "";
    WideCharToMultiByte(CP_ACP, 0, wide.lfFaceName, -1, face, sizeof face, nullptr, nullptr);
    face[LF_FACESIZE - 1] = '\0';
    EXPECT_STREQ(narrow.lfFaceName, face);
    EXPECT_NE(narrow.lfFaceName[0], '\0') << "the library names a face";
  }
  DoneStyles();
}

}  // namespace
