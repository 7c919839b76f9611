#include "platform/linux_kernel/proc_text.h"

#include <string.h>

#include "platform/cpu_list_reader.h"

namespace qv {

bool EndsDeleted(const char* text, size_t n) {
  return n > kDeletedLength && memcmp(text + n - kDeletedLength, kDeletedMark, kDeletedLength) == 0;
}

ExeLinkMarks MarksOfExeLink(const char* text, size_t n) {
  ExeLinkMarks marks;
  // The kernel writes no NUL into a path; a text that has one is no path.
  marks.absolute = n > 0 && text[0] == '/' && !memchr(text, '\0', n);
  marks.deletedMark = EndsDeleted(text, n);
  marks.memfdName = n >= 7 && memcmp(text, "/memfd:", 7) == 0;
  return marks;
}

ExeLink ReadExeLinkText(const char* text, size_t n) {
  ExeLink link;
  link.path.assign(text, n);
  static_cast<ExeLinkMarks&>(link) = MarksOfExeLink(text, n);
  return link;
}

namespace {

// Decimal or hex digits at *p, at most max in value; false when there are none.
bool Number(const char** p, const char* end, int base, unsigned long long max, unsigned long long* out) {
  unsigned long long v = 0;
  const char* q = *p;
  for (; q < end; ++q) {
    int d = *q >= '0' && *q <= '9' ? *q - '0' : base == 16 && *q >= 'a' && *q <= 'f' ? *q - 'a' + 10 : -1;
    if (d < 0) break;
    if (v > (max - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (q == *p) return false;
  *p = q;
  *out = v;
  return true;
}

bool Skip(const char** p, const char* end, char c) {
  if (*p >= end || **p != c) return false;
  ++*p;
  return true;
}

void SkipBlanks(const char** p, const char* end) {
  while (*p < end && (**p == ' ' || **p == '\t')) ++*p;
}

// "start-end perms offset major:minor inode   /path"; false for a line of
// any other form, an unnamed mapping or one named "[heap]" and the like.
bool ReadMapsLine(const char* p, const char* end, MapsLine* out) {
  unsigned long long start, stop, offset, major, minor, inode;
  if (!Number(&p, end, 16, UINTPTR_MAX, &start) || !Skip(&p, end, '-') || !Number(&p, end, 16, UINTPTR_MAX, &stop) ||
      !Skip(&p, end, ' '))
    return false;
  if (end - p < 5 || p[4] != ' ') return false;
  out->executable = p[2] == 'x';
  p += 5;
  if (!Number(&p, end, 16, ~0ull, &offset) || !Skip(&p, end, ' ') || !Number(&p, end, 16, 0xFFFFFFFF, &major) ||
      !Skip(&p, end, ':') || !Number(&p, end, 16, 0xFFFFFFFF, &minor) || !Skip(&p, end, ' ') ||
      !Number(&p, end, 10, ~0ull, &inode))
    return false;
  SkipBlanks(&p, end);
  if (p >= end || *p != '/') return false;
  out->start = static_cast<uintptr_t>(start);
  out->major = static_cast<unsigned>(major);
  out->minor = static_cast<unsigned>(minor);
  out->inode = inode;
  out->path.assign(p, static_cast<size_t>(end - p));
  return true;
}

}  // namespace

bool ReadStatusUids(const char* text, size_t n, uint32_t* real, uint32_t* effective) {
  static const char kUid[] = "\nUid:";
  const char* end = text + n;
  const char* p = nullptr;
  for (const char* q = text; end - q >= 5; ++q)
    if (memcmp(q, kUid, 5) == 0) {
      p = q + 5;
      break;
    }
  if (!p) return false;
  unsigned long long r, e;
  SkipBlanks(&p, end);
  if (!Number(&p, end, 10, 0xFFFFFFFF, &r)) return false;
  SkipBlanks(&p, end);
  if (!Number(&p, end, 10, 0xFFFFFFFF, &e)) return false;
  *real = static_cast<uint32_t>(r);
  *effective = static_cast<uint32_t>(e);
  return true;
}

std::vector<MapsLine> ReadMapsText(const char* text, size_t n) {
  std::vector<MapsLine> lines;
  const char* end = text + n;
  for (const char* p = text; p < end;) {
    const char* eol = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol) eol = end;
    MapsLine line;
    if (ReadMapsLine(p, eol, &line)) lines.push_back(std::move(line));
    p = eol + 1;
  }
  return lines;
}

}  // namespace qv
