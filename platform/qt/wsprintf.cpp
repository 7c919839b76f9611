// wsprintfA and InitCommonControls: the user-interface operations that need no
// display.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win.h"

namespace {

// One UTF-16 text as 8-bit text; the 8-bit code page here is UTF-8. Stops at
// the NUL or after max code units (max < 0: no limit).
std::string Narrow(const WCHAR* w, int max) {
  std::string out;
  if (!w) return "(null)";
  for (int i = 0; (max < 0 || i < max) && w[i]; ++i) {
    uint32_t c = w[i];
    if (c >= 0xD800 && c < 0xDC00 && (max < 0 || i + 1 < max) && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = '?';  // a lone surrogate has no 8-bit form
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Pad(std::string* out, const std::string& body, bool left, char fill, int width) {
  int pad = width - static_cast<int>(body.size());
  if (!left && pad > 0) out->append(pad, fill);
  *out += body;
  if (left && pad > 0) out->append(pad, ' ');
}

}  // namespace

// The formats of the Windows function: %c %C %d %i %u %x %X %s %S %p %%, flags
// '-', '0', '#', width and precision (no '*'), sizes h, l (32 bits, as LONG
// is) and I64. Like it, at most 1024 characters are written, NUL included.
int wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  const size_t kMax = 1024;
  std::string s;
  va_list ap;
  va_start(ap, fmt);
  for (const char* f = fmt; f && *f; ++f) {
    if (*f != '%') {
      s += *f;
      continue;
    }
    ++f;
    bool left = false, zero = false, alt = false;
    for (;; ++f) {
      if (*f == '-') left = true;
      else if (*f == '0') zero = true;
      else if (*f == '#') alt = true;
      else break;
    }
    int width = 0, prec = -1;
    while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    if (*f == '.') {
      prec = 0;
      ++f;
      while (*f >= '0' && *f <= '9') prec = prec * 10 + (*f++ - '0');
    }
    enum { kDefault, kShort, kLong, kWide64 } size = kDefault;
    if (*f == 'h') size = kShort, ++f;
    else if (*f == 'l') size = kLong, ++f;
    else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') size = kWide64, f += 3;
    char conv = *f;
    if (!conv) break;
    char fill = zero && !left ? '0' : ' ';
    char buf[64];
    switch (conv) {
      case '%':
        s += '%';
        break;
      case 'c':
      case 'C': {
        int c = va_arg(ap, int);
        if (conv == 'C' || size == kLong) {
          WCHAR w[2] = {static_cast<WCHAR>(c), 0};
          Pad(&s, Narrow(w, 1), left, ' ', width);
        } else {
          Pad(&s, std::string(1, static_cast<char>(c)), left, ' ', width);
        }
        break;
      }
      case 's':
      case 'S': {
        // %s is 8-bit text unless widened by 'l'; %S is UTF-16 unless narrowed by 'h'.
        bool wide = (conv == 'S' && size != kShort) || (conv == 's' && size == kLong);
        std::string body;
        if (wide) {
          body = Narrow(va_arg(ap, const WCHAR*), prec);
        } else {
          const char* t = va_arg(ap, const char*);
          if (!t) t = "(null)";
          body = prec >= 0 ? std::string(t, strnlen(t, static_cast<size_t>(prec))) : std::string(t);
        }
        Pad(&s, body, left, ' ', width);
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'p': {
        unsigned long long u = 0;
        bool neg = false;
        bool isSigned = conv == 'd' || conv == 'i';
        if (conv == 'p') {
          u = reinterpret_cast<uintptr_t>(va_arg(ap, void*));
        } else if (size == kWide64) {
          long long v = va_arg(ap, long long);
          u = static_cast<unsigned long long>(v);
          if (isSigned && v < 0) neg = true, u = 0ull - u;
        } else {
          int v = va_arg(ap, int);  // h and l are 32 bits wide here, as on Windows
          if (size == kShort) v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
          u = static_cast<unsigned int>(v);
          if (isSigned && v < 0) neg = true, u = 0u - static_cast<unsigned int>(v);
        }
        if (conv == 'p')
          snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2), u);
        else if (conv == 'x' || conv == 'X')
          snprintf(buf, sizeof buf, conv == 'x' ? "%llx" : "%llX", u);
        else
          snprintf(buf, sizeof buf, "%llu", u);
        std::string digits = buf;
        if (prec >= 0) {
          if (prec == 0 && u == 0 && conv != 'p') digits.clear();
          if (static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
          fill = ' ';
        }
        std::string prefix = neg ? "-" : "";
        if (alt && (conv == 'x' || conv == 'X') && u) prefix += conv == 'x' ? "0x" : "0X";
        if (fill == '0') {
          int pad = width - static_cast<int>(prefix.size() + digits.size());
          if (pad > 0) digits.insert(0, pad, '0');
          s += prefix + digits;
        } else {
          Pad(&s, prefix + digits, left, ' ', width);
        }
        break;
      }
      default:  // unknown conversion: written as it stands
        s += conv;
        break;
    }
  }
  va_end(ap);
  if (s.size() > kMax - 1) s.resize(kMax - 1);
  memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}

void InitCommonControls(void) {}
