// The visual-style loader against a stand-in "uxtheme.dll" of the test's own.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/testing.h"
#include "platform/win.h"
#include "ui/styles.h"

namespace {

int fontCalls, sysFontCalls;
// Returned by both font fakes. A failure code also makes them leave the caller's record unfilled.
HRESULT answer = S_OK;
HTHEME seenTheme;
HDC seenDc;
// Part, state and property from FakeFont; FakeSysFont sets only the first, to its id.
int seenArgs[3];
std::vector<WCHAR> face;  // what the library "fills in", up to 32 characters

// Neighbouring fields get different values, so a wrapper that mixes them up is caught by
// ExpectFields.
void Fill(LOGFONTW* w) {
  w->lfHeight = -11;
  w->lfWidth = 7;
  w->lfEscapement = 900;
  w->lfOrientation = 450;
  w->lfWeight = 700;
  w->lfItalic = 1;
  w->lfUnderline = 2;
  w->lfStrikeOut = 3;
  w->lfCharSet = 4;
  w->lfOutPrecision = 5;
  w->lfClipPrecision = 6;
  w->lfQuality = 7;
  w->lfPitchAndFamily = 8;
  // Clearing first leaves a shorter name ended by a NUL; a face of exactly 32 characters leaves
  // none, as FaceNameIsCutTo31BytesAndANul needs. A longer face would overrun the field.
  memset(w->lfFaceName, 0, sizeof w->lfFaceName);
  memcpy(w->lfFaceName, face.data(), face.size() * sizeof(WCHAR));
}

HRESULT WINAPI FakeFont(HTHEME t, HDC dc, int part, int state, int prop, LOGFONTW* w) {
  fontCalls++;
  seenTheme = t;
  seenDc = dc;
  seenArgs[0] = part;
  seenArgs[1] = state;
  seenArgs[2] = prop;
  if (SUCCEEDED(answer)) Fill(w);
  return answer;
}

HRESULT WINAPI FakeSysFont(HTHEME t, int id, LOGFONTW* w) {
  sysFontCalls++;
  seenTheme = t;
  seenArgs[0] = id;
  if (SUCCEEDED(answer)) Fill(w);
  return answer;
}

BOOL WINAPI FakeActive() { return TRUE; }

// Adds no terminator, so the size is the number of characters. The cast to unsigned char keeps a
// byte above 0x7F from being sign-extended.
std::vector<WCHAR> Wide(const char* s) {
  std::vector<WCHAR> w;
  for (; *s; s++) w.push_back((WCHAR)(unsigned char)*s);
  return w;
}

// Distinct addresses for the entry points that only need to be found.
template <size_t N>
void WINAPI Other() {}

// The names are expanded from the same list as the variables in Pointer, so index i means the same
// entry point in kNames, Pointer and exports_.
#define QV_NAME(variable, name, result, params) name,
const char* const kNames[] = {QV_STYLE_ENTRY_POINTS(QV_NAME)};
#undef QV_NAME
const int kCount = sizeof kNames / sizeof kNames[0];

// Every name with an address of its own, then the three the tests answer.
template <size_t... I>
std::vector<QvExport> Exports(std::index_sequence<I...>) {
  // Each index makes a separate function of the template, so a variable bound to the wrong name
  // shows up as a wrong address.
  std::vector<QvExport> e = {{kNames[I], Export(&Other<I>)}...};
  // The fakes are put in by name, so they land correctly whatever the order of the list.
  for (QvExport& x : e) {
    if (strcmp(x.name, "GetThemeFont") == 0) x.proc = Export(&FakeFont);
    if (strcmp(x.name, "GetThemeSysFont") == 0) x.proc = Export(&FakeSysFont);
    if (strcmp(x.name, "IsThemeActive") == 0) x.proc = Export(&FakeActive);
  }
  return e;
}

class Styles : public ::testing::Test {
 protected:
  void SetUp() override {
    fontCalls = sysFontCalls = 0;
    answer = S_OK;
    face = Wide("Segoe UI");
    exports_ = Exports(std::make_index_sequence<kCount>());
  }
  void TearDown() override {
    // Harmless if the test has already released the library or never loaded it.
    DoneStyles();
    QvClearStandIn("uxtheme.dll");
  }
  // A test that wants entries missing has to erase them from exports_ before this call.
  void StandIn() { QvStandInModule("uxtheme.dll", exports_.data(), exports_.size()); }

  FARPROC Pointer(int i) {
#define QV_POINTER(variable, name, result, params) reinterpret_cast<void (*)(void)>(variable),
    // The array is built anew on each call and so holds the variables' present values. The cast
    // gives pointers of different signatures one common type.
    void (*p[])(void) = {QV_STYLE_ENTRY_POINTS(QV_POINTER)};
#undef QV_POINTER
    return reinterpret_cast<FARPROC>(p[i]);
  }

  std::vector<QvExport> exports_;
};

TEST_F(Styles, AbsentLibraryLeavesEverythingNull) {
  InitStyles();
  EXPECT_EQ(hUxTheme, (HMODULE)NULL);
  for (int i = 0; i < kCount; i++) EXPECT_EQ(Pointer(i), (FARPROC)NULL) << kNames[i];
  LOGFONTA a;
  // A known pattern over the whole record lets memcmp reveal a write to any byte of it, not just
  // to the named fields.
  memset(&a, 0x77, sizeof a);
  LOGFONTA before = a;
  EXPECT_TRUE(FAILED(GetThemeFont(NULL, NULL, 1, 2, 3, &a)));
  EXPECT_TRUE(FAILED(GetThemeSysFont(NULL, 1, &a)));
  EXPECT_EQ(memcmp(&a, &before, sizeof a), 0);
  DoneStyles();  // nothing loaded: nothing to release
  EXPECT_EQ(hUxTheme, (HMODULE)NULL);
}

TEST_F(Styles, LoadsOnceFindsEveryEntryPointAndReleases) {
  StandIn();
  InitStyles();
  ASSERT_NE(hUxTheme, (HMODULE)NULL);
  EXPECT_EQ(QvModuleRefCount("uxtheme.dll"), 1);
  for (int i = 0; i < kCount; i++) EXPECT_EQ(Pointer(i), exports_[i].proc) << kNames[i];
  HMODULE first = hUxTheme;
  // A second call must keep the same handle and take no further reference, so that one DoneStyles
  // brings the count to zero.
  InitStyles();
  EXPECT_EQ(hUxTheme, first);
  EXPECT_EQ(QvModuleRefCount("uxtheme.dll"), 1) << "no second load";
  DoneStyles();
  EXPECT_EQ(QvModuleRefCount("uxtheme.dll"), 0);
}

TEST_F(Styles, MissingEntryPointGivesFailureWithoutACall) {
  // Removes entries 9 and 10, the end of the range being excluded. The positions depend on the
  // order of QV_STYLE_ENTRY_POINTS; the null checks below fail if that order changes.
  exports_.erase(exports_.begin() + 9, exports_.begin() + 11);  // the two font answers
  StandIn();
  InitStyles();
  ASSERT_NE(hUxTheme, (HMODULE)NULL);
  EXPECT_EQ(GetThemeFontW, (GetThemeFontWProc)NULL);
  EXPECT_EQ(GetThemeSysFontW, (GetThemeSysFontWProc)NULL);
  EXPECT_NE(IsThemeActive, (IsThemeActiveProc)NULL);
  LOGFONTA a;
  memset(&a, 0x77, sizeof a);
  LOGFONTA before = a;
  EXPECT_TRUE(FAILED(GetThemeFont(NULL, NULL, 1, 2, 3, &a)));
  EXPECT_TRUE(FAILED(GetThemeSysFont(NULL, 1, &a)));
  EXPECT_EQ(memcmp(&a, &before, sizeof a), 0);
  EXPECT_EQ(fontCalls + sysFontCalls, 0);
}

// Mirrors the values in Fill, so the two have to be changed together.
void ExpectFields(const LOGFONTA& a) {
  EXPECT_EQ(a.lfHeight, -11);
  EXPECT_EQ(a.lfWidth, 7);
  EXPECT_EQ(a.lfEscapement, 900);
  EXPECT_EQ(a.lfOrientation, 450);
  EXPECT_EQ(a.lfWeight, 700);
  EXPECT_EQ(a.lfItalic, 1);
  EXPECT_EQ(a.lfUnderline, 2);
  EXPECT_EQ(a.lfStrikeOut, 3);
  EXPECT_EQ(a.lfCharSet, 4);
  EXPECT_EQ(a.lfOutPrecision, 5);
  EXPECT_EQ(a.lfClipPrecision, 6);
  EXPECT_EQ(a.lfQuality, 7);
  EXPECT_EQ(a.lfPitchAndFamily, 8);
}

TEST_F(Styles, FontAnswersComeAsEightBitRecords) {
  StandIn();
  InitStyles();
  // Made-up handles: the fakes only record them, to show that they are passed on unchanged.
  HTHEME theme = reinterpret_cast<HTHEME>(0x4242);
  HDC dc = reinterpret_cast<HDC>(0x99);

  LOGFONTA a;
  memset(&a, 0x77, sizeof a);
  EXPECT_EQ(GetThemeFont(theme, dc, 5, 6, 7, &a), S_OK);
  EXPECT_EQ(fontCalls, 1);
  EXPECT_EQ(seenTheme, theme);
  EXPECT_EQ(seenDc, dc);
  EXPECT_EQ(seenArgs[0], 5);
  EXPECT_EQ(seenArgs[1], 6);
  EXPECT_EQ(seenArgs[2], 7);
  ExpectFields(a);
  EXPECT_STREQ(a.lfFaceName, "Segoe UI");

  // Wipes the first answer, so the second call cannot pass on values left over from it.
  memset(&a, 0x77, sizeof a);
  EXPECT_EQ(GetThemeSysFont(theme, 805, &a), S_OK);
  EXPECT_EQ(sysFontCalls, 1);
  EXPECT_EQ(seenArgs[0], 805);
  ExpectFields(a);
  EXPECT_STREQ(a.lfFaceName, "Segoe UI");
}

TEST_F(Styles, FaceNameIsCutTo31BytesAndANul) {
  StandIn();
  InitStyles();
  // All 32 characters filled, no NUL in the wide record.
  face = Wide("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  ASSERT_EQ(face.size(), 32u);
  LOGFONTA a;
  memset(&a, 0x77, sizeof a);
  EXPECT_EQ(GetThemeFont(NULL, NULL, 0, 0, 0, &a), S_OK);
  // Compares all 32 bytes by length, since a C string comparison would stop at the NUL: 31
  // characters are kept, the final '5' is dropped and the last byte is the NUL.
  EXPECT_EQ(std::string(a.lfFaceName, 32), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234") + '\0');
  memset(&a, 0x77, sizeof a);
  EXPECT_EQ(GetThemeSysFont(NULL, 0, &a), S_OK);
  EXPECT_EQ(std::string(a.lfFaceName, 32), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234") + '\0');
}

TEST_F(Styles, FaceNameGoesThroughTheEightBitCodePage) {
  // The layer's 8-bit code page is UTF-8: a name converts to more bytes
  // than it has characters, and the cut falls on the byte count.
  StandIn();
  InitStyles();
  face = {'Z', 0xE9, 'p', 'h', 'y', 'r'};
  LOGFONTA a;
  memset(&a, 0x77, sizeof a);
  EXPECT_EQ(GetThemeFont(NULL, NULL, 0, 0, 0, &a), S_OK);
  // U+00E9 becomes the two bytes C3 A9, so six characters give seven bytes.
  EXPECT_STREQ(a.lfFaceName, "Z\xC3\xA9phyr");
  face.assign(16, 0xE9);  // 16 characters, 32 bytes
  memset(&a, 0x77, sizeof a);
  EXPECT_EQ(GetThemeSysFont(NULL, 0, &a), S_OK);
  std::string cut;
  for (int i = 0; i < 15; i++) cut += "\xC3\xA9";
  // Of the 32 converted bytes 31 are kept: 15 whole pairs make 30, and the last is the first half
  // of the sixteenth character, since the cut ignores character boundaries.
  cut += '\xC3';
  EXPECT_EQ(std::string(a.lfFaceName, 32), cut + '\0');
}

TEST_F(Styles, FailedCallLeavesTheDestinationUntouched) {
  StandIn();
  InitStyles();
  answer = E_FAIL;
  LOGFONTA a;
  memset(&a, 0x77, sizeof a);
  LOGFONTA before = a;
  EXPECT_EQ(GetThemeFont(NULL, NULL, 1, 2, 3, &a), E_FAIL);
  EXPECT_EQ(GetThemeSysFont(NULL, 1, &a), E_FAIL);
  // Each fake was reached once, so the failure is the library's own answer passed on, unlike the
  // case of a missing entry point.
  EXPECT_EQ(fontCalls, 1);
  EXPECT_EQ(sysFontCalls, 1);
  EXPECT_EQ(memcmp(&a, &before, sizeof a), 0);
}

}  // namespace
