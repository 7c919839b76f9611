#include "rules/files.h"

#include <stdint.h>
#include <string.h>

#include "platform/win.h"

void* CreaFichero(const char* name, int mode) {
  DWORD m = static_cast<DWORD>(mode);
  if (m == GENERIC_READ) return CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (m == GENERIC_WRITE) return CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
}

unsigned long LeeFichero(void* h, char* buf, unsigned long count) {
  DWORD done = 0;
  ReadFile(h, buf, static_cast<DWORD>(count), &done, nullptr);
  return done;
}

unsigned long EscribeFichero(void* h, const char* buf, unsigned long count) {
  DWORD done = 0;
  if (!WriteFile(h, buf, static_cast<DWORD>(count), &done, nullptr)) return 33;
  return done;
}

unsigned long EscribeLinea(void* h, const char* text) { return EscribeFichero(h, text, strlen(text)); }

int CierraFichero(void* h) { return CloseHandle(h); }

unsigned long MuevePunteroFichero(void* h, long distance, unsigned long origin) {
  return SetFilePointer(h, static_cast<LONG>(distance), nullptr, static_cast<DWORD>(origin));
}

bool Existe(const char* name) {
  HANDLE h = CreaFichero(name, static_cast<int>(GENERIC_READ));
  if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  return static_cast<LONG>(reinterpret_cast<LONG_PTR>(h)) > 0;
}

namespace {

enum Style { kDropBefore, kDropEnd, kEndAtCr };

// Reads ahead in blocks and steps back behind the byte that ended the line,
// so that the file position after each call is where reading one byte at a
// time would have left it. A handle whose position cannot be moved (a pipe,
// a device) is read one byte at a time.
bool ReadLine(void* h, char* buf, size_t size, Style style, bool* cut) {
  if (cut) *cut = false;
  if (size == 0) return false;
  bool seekable = MuevePunteroFichero(h, 0, 1) != 0xFFFFFFFFul;
  char block[4096];
  for (;;) {
    size_t pos = 0;  // bytes the unbounded form would have stored
    bool eof = false;
    size_t ask = seekable ? 128 : 1;
    for (;;) {
      unsigned long got = LeeFichero(h, block, ask);
      if (got == 0) {
        if (pos < size) buf[pos] = '\0';  // the empty cell of the byte not read
        ++pos;
        eof = true;
        break;
      }
      const char* end = static_cast<const char*>(memchr(block, '\n', got));
      if (style == kEndAtCr) {
        const char* cr = static_cast<const char*>(memchr(block, '\r', end ? static_cast<size_t>(end - block) : got));
        if (cr) end = cr;
      }
      bool ended = end != nullptr;
      size_t n = ended ? static_cast<size_t>(end - block) + 1 : got;
      if (pos < size) memcpy(buf + pos, block, n < size - pos ? n : size - pos);
      pos += n;
      if (ended) {
        if (got > n) MuevePunteroFichero(h, -static_cast<long>(got - n), 1);
        break;
      }
      if (seekable && ask < sizeof block) ask *= 2;
    }
    bool over = pos > size;
    if (over) {
      buf[size - 1] = '\0';
    } else if (!eof) {
      size_t end = pos - 1;  // the line-end byte
      if (style == kDropBefore && end > 0) --end;
      buf[end] = '\0';
    }
    if (cut) *cut = over;
    if (eof) return false;
    if (buf[0] != ';') return true;
    if (cut) *cut = false;
  }
}

}  // namespace

bool LeeLinea(void* h, char* buf) { return ReadLine(h, buf, SIZE_MAX, kDropBefore, nullptr); }
bool LeeLineaBis(void* h, char* buf) { return ReadLine(h, buf, SIZE_MAX, kDropEnd, nullptr); }
bool LeeLineaTer(void* h, char* buf) { return ReadLine(h, buf, SIZE_MAX, kEndAtCr, nullptr); }

bool LeeLineaN(void* h, char* buf, size_t size, bool* cut) { return ReadLine(h, buf, size, kDropBefore, cut); }
bool LeeLineaBisN(void* h, char* buf, size_t size, bool* cut) { return ReadLine(h, buf, size, kDropEnd, cut); }
bool LeeLineaTerN(void* h, char* buf, size_t size, bool* cut) { return ReadLine(h, buf, size, kEndAtCr, cut); }
