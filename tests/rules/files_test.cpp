#include "rules/files.h"

#include <string.h>

#include <vector>

#include "platform/win.h"
#include "tests/support/scratch.h"

namespace {

// The Win32 bits for generic read and write. The read bit does not fit a positive int, hence the
// cast to a negative one.
const int kRead = static_cast<int>(0x80000000u);
const int kWrite = 0x40000000;

class Files : public qvtest::Scratch {};

// Read mode needs an existing file and keeps its bytes. Write mode creates the file or empties it.
// The other values tried here empty a file that exists, and those tried on a missing one fail
// without creating it.
TEST_F(Files, OpenModes) {
  struct Case {
    int mode;
    bool existed;
    bool opens;
    const char* after;  // the file's bytes after the open; null: no file
  } cases[] = {
      {kRead, false, false, nullptr},
      {kRead, true, true, "abc"},
      {kWrite, false, true, ""},
      {kWrite, true, true, ""},
      {0, false, false, nullptr},
      {0, true, true, ""},
      {static_cast<int>(0xC0000000u), true, true, ""},
      {0x12345, true, true, ""},
      {0x12345, false, false, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode << " existed " << c.existed);
    // A fresh name per case, so that no file left by one case changes whether the next one finds
    // its file.
    std::string p = Path("f" + std::to_string(n++));
    if (c.existed) Put(p, "abc");
    void* h = CreaFichero(p.c_str(), c.mode);
    EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CierraFichero(h));
    }
    if (c.after) {
      EXPECT_EQ(c.after, Get(p));
    } else {
      EXPECT_FALSE(Exists(p));
    }
  }
}

TEST_F(Files, ReadAndWriteModesMoveTheBytesAskedFor) {
  std::string p = Path("rw");
  Put(p, "old contents");
  void* h = CreaFichero(p.c_str(), 0);  // read-write, emptied
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(5u, EscribeFichero(h, "hello", 5));
  // Writing left the position at 5, so without going back the read would find the end of the file.
  EXPECT_EQ(0u, MuevePunteroFichero(h, 0, 0));
  char buf[16] = {};
  EXPECT_EQ(5u, LeeFichero(h, buf, sizeof buf));
  EXPECT_STREQ("hello", buf);
  // The buffer is larger than the file, so the first read came back short; the end itself shows as
  // a count of 0.
  EXPECT_EQ(0u, LeeFichero(h, buf, sizeof buf));  // end of file
  CierraFichero(h);
  EXPECT_EQ("hello", Get(p));

  h = CreaFichero(p.c_str(), kRead);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  // 33 is the failure value of a write, not a count.
  EXPECT_EQ(33u, EscribeFichero(h, "x", 1)) << "a read-only handle refuses writes";
  CierraFichero(h);
  EXPECT_EQ("hello", Get(p));
}

TEST_F(Files, WriteCounts) {
  std::string p = Path("w");
  void* h = CreaFichero(p.c_str(), kWrite);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(0u, EscribeFichero(h, "ignored", 0));
  std::string b33(33, 'q');
  // A full write of 33 bytes gives the same number as a failure, so a caller cannot tell the two
  // apart from the result alone.
  EXPECT_EQ(33u, EscribeFichero(h, b33.data(), 33));  // as the failure value, by design
  // No line end is added: the file below holds "abc" straight after the 33 bytes.
  EXPECT_EQ(3u, EscribeLinea(h, "abc"));
  EXPECT_EQ(0u, EscribeLinea(h, ""));
  CierraFichero(h);
  EXPECT_EQ(b33 + "abc", Get(p));
}

TEST_F(Files, InvalidHandleFailsQuietly) {
  std::string p = Path("keep");
  Put(p, "keep");
  void* held = CreaFichero(p.c_str(), kRead);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  void* bad = INVALID_HANDLE_VALUE;
  // Filled with text so that the empty string expected after LeeLinea must have been written by
  // it, even though the read failed.
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(0u, LeeFichero(bad, buf, 4));
  EXPECT_EQ(33u, EscribeFichero(bad, "abc", 3));
  EXPECT_EQ(33u, EscribeLinea(bad, "abc"));
  EXPECT_EQ(0xFFFFFFFFul, MuevePunteroFichero(bad, 0, 0));
  EXPECT_FALSE(LeeLinea(bad, buf));
  EXPECT_STREQ("", buf);
  EXPECT_FALSE(LeeLineaBis(bad, buf));
  EXPECT_FALSE(LeeLineaTer(bad, buf));
  // On Windows the all-ones handle also names the process itself, and its
  // close reports success; either way it touches no file.
  CierraFichero(bad);
  // An open handle must still work after all the failed calls, with its position untouched at the
  // start.
  EXPECT_EQ(4u, LeeFichero(held, buf, 4));
  EXPECT_TRUE(CierraFichero(held));
  EXPECT_FALSE(CierraFichero(held)) << "a handle closes once";
}

TEST_F(Files, MovePointer) {
  std::string p = Path("m");
  Put(p, "0123456789");
  void* h = CreaFichero(p.c_str(), kRead);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  struct Case {
    long distance;
    unsigned long origin;
    unsigned long result;
    char next;  // byte read there; 0: end of file
  } cases[] = {
      {3, 0, 3, '3'},   {2, 1, 6, '6'}, {-1, 2, 9, '9'},         {0, 2, 10, 0},
      {-10, 2, 0, '0'}, {20, 0, 20, 0}, {4, 7, 0xFFFFFFFFul, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " from " << c.origin);
    unsigned long r = MuevePunteroFichero(h, c.distance, c.origin);
    EXPECT_EQ(c.result, r);
    if (r == 0xFFFFFFFFul) continue;
    char b = 0;
    EXPECT_EQ(c.next ? 1u : 0u, LeeFichero(h, &b, 1));
    EXPECT_EQ(c.next, b);
  }
  EXPECT_EQ(0u, MuevePunteroFichero(h, 0, 0));
  EXPECT_EQ(0xFFFFFFFFul, MuevePunteroFichero(h, -1, 0)) << "before the start";
  CierraFichero(h);
}

// While one handle is open, another open fails in all three modes, read beside read included.
TEST_F(Files, ExclusiveOpen) {
  std::string p = Path("x");
  Put(p, "precious");
  void* h = CreaFichero(p.c_str(), kRead);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  for (int mode : {kRead, kWrite, 0}) {
    SCOPED_TRACE(mode);
    void* again = CreaFichero(p.c_str(), mode);
    EXPECT_EQ(INVALID_HANDLE_VALUE, again);
    if (again != INVALID_HANDLE_VALUE) CierraFichero(again);
  }
  // Existe also answers false for a file that is there but held open.
  EXPECT_FALSE(Existe(p.c_str()));
  CierraFichero(h);
  EXPECT_EQ("precious", Get(p)) << "a refused open must not empty the file";
  EXPECT_TRUE(Existe(p.c_str()));
  // Comes after a call of Existe that found the file, so it also shows that Existe leaves no
  // handle open.
  h = CreaFichero(p.c_str(), kWrite);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  CierraFichero(h);
}

TEST_F(Files, Existe) {
  Put(Path("here"), "");
  EXPECT_TRUE(Existe(Path("here").c_str()));
  EXPECT_FALSE(Existe(Path("missing").c_str()));
  EXPECT_FALSE(Existe(dir_.c_str())) << "a folder is not a file";
  std::filesystem::create_directory(Path("sub"));
  EXPECT_FALSE(Existe(Path("sub").c_str()));
  // Neither mode opens a folder, so the refusal does not depend on asking for write access.
  void* h = CreaFichero(Path("sub").c_str(), kWrite);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  void* r = CreaFichero(Path("sub").c_str(), kRead);
  EXPECT_EQ(INVALID_HANDLE_VALUE, r);
}

// Every (text, result) that a reader yields until it reports end of file.
using Reader = bool (*)(void*, char*);
// One result of a line reader: the text it left in the buffer and whether it reported more to
// come. The last text counts too, because a final line without a line end arrives together with
// false.
struct Yield {
  std::string text;
  bool more;
  bool operator==(const Yield& o) const { return text == o.text && more == o.more; }
};
// GoogleTest finds this by its name and uses it to print a Yield when a comparison fails.
void PrintTo(const Yield& y, std::ostream* os) { *os << "{\"" << y.text << "\", " << y.more << "}"; }

std::vector<Yield> ReadAll(const std::string& path, Reader read) {
  std::vector<Yield> out;
  void* h = CreaFichero(path.c_str(), kRead);
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  // The limit ends the loop should a reader not report the end of the file.
  for (int i = 0; i < 20; ++i) {
    char buf[64];
    // Refilled before each call, so a missing terminator or text left from the line before would
    // show in the result.
    memset(buf, 'Z', sizeof buf);
    bool more = read(h, buf);
    out.push_back({buf, more});
    if (!more) break;
  }
  CierraFichero(h);
  return out;
}

TEST_F(Files, LineReaders) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<Yield> lee, bis, ter;
  } cases[] = {
      {"crlf",
       "abc\r\n",
       {{"abc", true}, {"", false}},
       {{"abc\r", true}, {"", false}},
       {{"abc", true}, {"", true}, {"", false}}},
      {"bare lf", "abc\n", {{"ab", true}, {"", false}}, {{"abc", true}, {"", false}}, {{"abc", true}, {"", false}}},
      {"ab lf", "ab\n", {{"a", true}, {"", false}}, {{"ab", true}, {"", false}}, {{"ab", true}, {"", false}}},
      {"crlf alone",
       "\r\n",
       {{"", true}, {"", false}},
       {{"\r", true}, {"", false}},
       {{"", true}, {"", true}, {"", false}}},
      {"lf alone", "\n", {{"", true}, {"", false}}, {{"", true}, {"", false}}, {{"", true}, {"", false}}},
      {"no line end", "abc", {{"abc", false}}, {{"abc", false}}, {{"abc", false}}},
      {"empty file", "", {{"", false}}, {{"", false}}, {{"", false}}},
      {"comment then line",
       ";x\r\ny\r\n",
       {{"y", true}, {"", false}},
       {{"y\r", true}, {"", false}},
       {{"", true}, {"y", true}, {"", true}, {"", false}}},
      {"comment last, no line end",
       "a\n;c",
       {{"", true}, {";c", false}},
       {{"a", true}, {";c", false}},
       {{"a", true}, {";c", false}}},
      {"cr only",
       "a\rb\rc\r",
       {{"a\rb\rc\r", false}},
       {{"a\rb\rc\r", false}},
       {{"a", true}, {"b", true}, {"c", true}, {"", false}}},
      {"nul byte",
       std::string("a\0b\n", 4),
       {{"a", true}, {"", false}},
       {{"a", true}, {"", false}},
       {{"a", true}, {"", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Path(std::string("in-") + c.name);
    Put(p, c.input);
    EXPECT_EQ(c.lee, ReadAll(p, LeeLinea));
    EXPECT_EQ(c.bis, ReadAll(p, LeeLineaBis));
    EXPECT_EQ(c.ter, ReadAll(p, LeeLineaTer));
  }
}

TEST_F(Files, LineReaderLeavesPositionBehindTheLine) {
  std::string p = Path("pos");
  Put(p, "ab\r\ncd\r\n");
  // One call must consume "ab\r\n" and no more: position 4, however far the reader looked ahead.
  for (Reader r : {LeeLinea, LeeLineaBis}) {
    void* h = CreaFichero(p.c_str(), kRead);
    char buf[16];
    ASSERT_TRUE(r(h, buf));
    EXPECT_EQ(4u, MuevePunteroFichero(h, 0, 1));
    CierraFichero(h);
  }
  void* h = CreaFichero(p.c_str(), kRead);
  char buf[16];
  ASSERT_TRUE(LeeLineaTer(h, buf));
  // The line feed of the pair is still unread, which is where the extra empty line of this style
  // comes from.
  EXPECT_EQ(3u, MuevePunteroFichero(h, 0, 1)) << "behind the carriage return";
  CierraFichero(h);
}

// Dropping the byte before the line feed must not step back when the line is empty. The reader
// gets the middle of the area, so a write at index -1 would change area[3].
TEST_F(Files, LoneLineFeedWritesNothingBeforeTheBuffer) {
  std::string p = Path("lf");
  Put(p, "\n");
  char area[8];
  memset(area, 'G', sizeof area);
  void* h = CreaFichero(p.c_str(), kRead);
  EXPECT_TRUE(LeeLinea(h, area + 4));
  CierraFichero(h);
  EXPECT_EQ('\0', area[4]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ('G', area[i]);
}

// The bounded readers: a line that fits exactly, one byte too many, and a
// megabyte; never a byte past the buffer, and the next line still read.
TEST_F(Files, BoundedReadersStayInTheBuffer) {
  using Bounded = bool (*)(void*, char*, size_t, bool*);
  // The size covers the line end as well as the text: "abcd\r\n" is 6 bytes and fits in 6,
  // "abcde\r\n" is 7 and is cut. A cut line keeps size - 1 bytes and a terminator, which for size
  // 1 is the empty string.
  struct Case {
    const char* name;
    Bounded read;
    std::string line;  // with its line end
    size_t size;
    bool cut;
    std::string text;
  } cases[] = {
      {"fits crlf", LeeLineaN, "abcd\r\n", 6, false, "abcd"},
      {"one over", LeeLineaN, "abcde\r\n", 6, true, "abcde"},
      {"bis fits", LeeLineaBisN, "abcd\r\n", 6, false, "abcd\r"},
      {"bis over", LeeLineaBisN, "abcdef\n", 6, true, "abcde"},
      {"ter fits", LeeLineaTerN, "abcde\r", 6, false, "abcde"},
      {"ter over", LeeLineaTerN, "abcdef\r", 6, true, "abcde"},
      {"megabyte", LeeLineaBisN, std::string(1 << 20, 'm') + "\n", 520, true, std::string(519, 'm')},
      {"size one", LeeLineaN, "ab\n", 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = Path(std::string("b-") + c.name);
    Put(p, c.line + "next\n");
    // Sixteen guard bytes lie behind the size the reader is told about, and the loop below checks
    // that they still hold 'G'.
    std::vector<char> area(c.size + 16, 'G');
    void* h = CreaFichero(p.c_str(), kRead);
    // Starts as the opposite of the expected value, so the reader has to set it in both cases.
    bool cut = !c.cut;
    EXPECT_TRUE(c.read(h, area.data(), c.size, &cut));
    EXPECT_EQ(c.cut, cut);
    EXPECT_EQ(c.text, std::string(area.data()));
    for (size_t i = c.size; i < area.size(); ++i) ASSERT_EQ('G', area[i]) << "written past the buffer at " << i;
    std::vector<char> next(16);
    // The rest of a cut line must be consumed, so the next call starts at "next" and not in the
    // middle of the old line.
    EXPECT_TRUE(LeeLineaBisN(h, next.data(), next.size(), &cut));
    EXPECT_STREQ("next", next.data());
    EXPECT_FALSE(cut);
    CierraFichero(h);
  }
}

TEST_F(Files, BoundedReaderAtEndOfFile) {
  std::string p = Path("eof");
  Put(p, "abcdefgh");
  char buf[4];
  bool cut = false;
  void* h = CreaFichero(p.c_str(), kRead);
  // The text is cut and the file ends in the same call, so the two reports are independent of each
  // other.
  EXPECT_FALSE(LeeLineaN(h, buf, sizeof buf, &cut));
  EXPECT_TRUE(cut);
  EXPECT_STREQ("abc", buf);
  CierraFichero(h);
  Put(p, "abc");
  h = CreaFichero(p.c_str(), kRead);
  EXPECT_FALSE(LeeLineaN(h, buf, sizeof buf, &cut));
  EXPECT_FALSE(cut) << "three bytes and the terminator fit";
  EXPECT_STREQ("abc", buf);
  CierraFichero(h);
}

// The comment is far longer than the buffer, yet none of it may come back as a line, and its
// overflow must not be reported for the short line that follows.
TEST_F(Files, LongCommentIsSkippedWhole) {
  std::string p = Path("c");
  Put(p, ";" + std::string(2000, 'c') + "\r\nrule\r\n");
  char buf[32];
  bool cut = true;
  void* h = CreaFichero(p.c_str(), kRead);
  EXPECT_TRUE(LeeLineaN(h, buf, sizeof buf, &cut));
  EXPECT_FALSE(cut);
  EXPECT_STREQ("rule", buf);
  CierraFichero(h);
}

// The line readers read ahead in blocks; after every call they must have
// yielded, and left the file position, exactly as one read per byte does.
// The reference is that one-byte reader, over the same handle kind.
enum RefStyle { kRefDropBefore, kRefDropEnd, kRefEndAtCr };
// Reads a byte at a time, so the position of h is exact by itself. The loop counts all bytes of
// the line in pos, its end included, but stores only those that fit. For "abc\n" pos is 4 and the
// line feed sits at 3; kRefDropBefore puts the terminator at 2, giving "ab", the other styles at
// 3. size must be at least 1.
bool ReferenceLine(void* h, char* buf, size_t size, RefStyle style, bool* cut) {
  *cut = false;
  for (;;) {
    size_t pos = 0;
    bool eof = false;
    for (;;) {
      char cell = 0;
      unsigned long got = LeeFichero(h, &cell, 1);
      // At the end of the file cell is still 0, so this stores the terminator and counts it: "abc"
      // needs 4 bytes there.
      if (pos < size) buf[pos] = cell;
      ++pos;
      if (got == 0) {
        eof = true;
        break;
      }
      if (cell == '\n' || (style == kRefEndAtCr && cell == '\r')) break;
    }
    bool over = pos > size;
    if (over) {
      buf[size - 1] = '\0';
    } else if (!eof) {
      size_t end = pos - 1;
      // An empty line has no byte before its end to drop.
      if (style == kRefDropBefore && end > 0) --end;
      buf[end] = '\0';
    }
    *cut = over;
    // Comes before the comment test, so an unfinished last line is returned even when it starts
    // with ';'.
    if (eof) return false;
    // A comment starts the outer loop again, and the cut mark is cleared so that it does not pass
    // to the next line.
    if (buf[0] != ';') return true;
    *cut = false;
  }
}

TEST_F(Files, LineReadersMatchOneByteReads) {
  std::string text;
  unsigned seed = 11;
  const char* pieces[] = {"\r\n", "\n", "\r", ";", "|", "a", "C:\\x.exe|0003", ""};
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    unsigned r = seed >> 16;
    if (r % 97 == 0) {
      text += std::string(300 + r % 9000, 'L');  // longer than any block
    } else {
      text += pieces[r % 8];
      text += std::string(r % 40, static_cast<char>('a' + r % 26));
    }
  }
  std::string p = Path("mixed");
  Put(p, text);
  Put(Path("copy"), text);  // the reference's own handle: opens take no sharing
  using Bounded = bool (*)(void*, char*, size_t, bool*);
  struct Case {
    const char* name;
    Bounded read;
    RefStyle style;
    size_t size;
  } cases[] = {
      {"LeeLineaN", LeeLineaN, kRefDropBefore, 520},        {"LeeLineaBisN", LeeLineaBisN, kRefDropEnd, 520},
      {"LeeLineaTerN", LeeLineaTerN, kRefEndAtCr, 520},     {"LeeLineaBisN small", LeeLineaBisN, kRefDropEnd, 3},
      {"LeeLineaN huge", LeeLineaN, kRefDropBefore, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* h = CreaFichero(p.c_str(), kRead);
    void* ref = CreaFichero(Path("copy").c_str(), kRead);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    ASSERT_NE(INVALID_HANDLE_VALUE, ref);
    std::vector<char> got(c.size), want(c.size);
    for (int line = 0;; ++line) {
      bool gotCut = false, wantCut = false;
      bool more = c.read(h, got.data(), c.size, &gotCut);
      bool refMore = ReferenceLine(ref, want.data(), c.size, c.style, &wantCut);
      ASSERT_EQ(refMore, more) << "line " << line;
      ASSERT_EQ(wantCut, gotCut) << "line " << line;
      ASSERT_STREQ(want.data(), got.data()) << "line " << line;
      ASSERT_EQ(MuevePunteroFichero(ref, 0, 1), MuevePunteroFichero(h, 0, 1)) << "line " << line;
      if (!more) break;
    }
    CierraFichero(h);
    CierraFichero(ref);
  }
  // And the unbounded forms over the same text.
  for (Reader r : {LeeLinea, LeeLineaBis, LeeLineaTer}) {
    void* h = CreaFichero(p.c_str(), kRead);
    void* ref = CreaFichero(Path("copy").c_str(), kRead);
    RefStyle style = r == LeeLinea ? kRefDropBefore : r == LeeLineaBis ? kRefDropEnd : kRefEndAtCr;
    std::vector<char> got(text.size() + 2), want(text.size() + 2);
    for (;;) {
      bool cut;
      bool more = r(h, got.data());
      ASSERT_EQ(ReferenceLine(ref, want.data(), want.size(), style, &cut), more);
      ASSERT_STREQ(want.data(), got.data());
      ASSERT_EQ(MuevePunteroFichero(ref, 0, 1), MuevePunteroFichero(h, 0, 1));
      if (!more) break;
    }
    CierraFichero(h);
    CierraFichero(ref);
  }
}

}  // namespace
