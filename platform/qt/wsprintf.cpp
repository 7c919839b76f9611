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

// One conversion as written after its '%': flags, width, precision, size and
// the conversion letter (0 where the format ended first).
struct Conversion {
  bool left = false, zero = false, alt = false;
  int width = 0, prec = -1;
  enum Size { kDefault, kShort, kLong, kWide64 } size = kDefault;
  char conv = 0;
};

// Reads the conversion that starts at f, just after the '%'; returns where
// its letter stands.
const char* ParseConversion(const char* f, Conversion* sp) {
  for (;; ++f) {
    if (*f == '-') sp->left = true;
    else if (*f == '0') sp->zero = true;
    else if (*f == '#') sp->alt = true;
    else break;
  }
  while (*f >= '0' && *f <= '9') sp->width = sp->width * 10 + (*f++ - '0');
  if (*f == '.') {
    sp->prec = 0;
    ++f;
    while (*f >= '0' && *f <= '9') sp->prec = sp->prec * 10 + (*f++ - '0');
  }
  if (*f == 'h') sp->size = Conversion::kShort, ++f;
  else if (*f == 'l') sp->size = Conversion::kLong, ++f;
  else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') sp->size = Conversion::kWide64, f += 3;
  sp->conv = *f;
  return f;
}

void FormatChar(const Conversion& sp, va_list* ap, std::string* s) {
  int c = va_arg(*ap, int);
  if (sp.conv == 'C' || sp.size == Conversion::kLong) {
    WCHAR w[2] = {static_cast<WCHAR>(c), 0};
    Pad(s, Narrow(w, 1), sp.left, ' ', sp.width);
  } else {
    Pad(s, std::string(1, static_cast<char>(c)), sp.left, ' ', sp.width);
  }
}

void FormatText(const Conversion& sp, va_list* ap, std::string* s) {
  // %s is 8-bit text unless widened by 'l'; %S is UTF-16 unless narrowed by 'h'.
  bool wide = (sp.conv == 'S' && sp.size != Conversion::kShort) || (sp.conv == 's' && sp.size == Conversion::kLong);
  std::string body;
  if (wide) {
    body = Narrow(va_arg(*ap, const WCHAR*), sp.prec);
  } else {
    const char* t = va_arg(*ap, const char*);
    if (!t) t = "(null)";
    body = sp.prec >= 0 ? std::string(t, strnlen(t, static_cast<size_t>(sp.prec))) : std::string(t);
  }
  Pad(s, body, sp.left, ' ', sp.width);
}

// An integer argument as its magnitude and sign.
struct Integer {
  unsigned long long magnitude = 0;
  bool negative = false;
};

Integer ReadInteger(const Conversion& sp, va_list* ap) {
  Integer n;
  bool isSigned = sp.conv == 'd' || sp.conv == 'i';
  if (sp.conv == 'p') {
    n.magnitude = reinterpret_cast<uintptr_t>(va_arg(*ap, void*));
  } else if (sp.size == Conversion::kWide64) {
    long long v = va_arg(*ap, long long);
    n.magnitude = static_cast<unsigned long long>(v);
    if (isSigned && v < 0) n.negative = true, n.magnitude = 0ull - n.magnitude;
  } else {
    int v = va_arg(*ap, int);  // h and l are 32 bits wide here, as on Windows
    if (sp.size == Conversion::kShort) v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
    n.magnitude = static_cast<unsigned int>(v);
    if (isSigned && v < 0) n.negative = true, n.magnitude = 0u - static_cast<unsigned int>(v);
  }
  return n;
}

// The digits of u in the conversion's base, at least precision many.
std::string Digits(const Conversion& sp, unsigned long long u) {
  char buf[64];
  if (sp.conv == 'p') snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(sizeof(void*) * 2), u);
  else if (sp.conv == 'x' || sp.conv == 'X') snprintf(buf, sizeof buf, sp.conv == 'x' ? "%llx" : "%llX", u);
  else snprintf(buf, sizeof buf, "%llu", u);
  std::string digits = buf;
  if (sp.prec >= 0) {
    if (sp.prec == 0 && u == 0 && sp.conv != 'p') digits.clear();
    if (static_cast<int>(digits.size()) < sp.prec) digits.insert(0, sp.prec - digits.size(), '0');
  }
  return digits;
}

void FormatNumber(const Conversion& sp, va_list* ap, std::string* s) {
  Integer n = ReadInteger(sp, ap);
  std::string digits = Digits(sp, n.magnitude);
  std::string prefix = n.negative ? "-" : "";
  if (sp.alt && (sp.conv == 'x' || sp.conv == 'X') && n.magnitude) prefix += sp.conv == 'x' ? "0x" : "0X";
  // A precision turns the '0' flag off.
  if (sp.zero && !sp.left && sp.prec < 0) {
    int pad = sp.width - static_cast<int>(prefix.size() + digits.size());
    if (pad > 0) digits.insert(0, pad, '0');
    *s += prefix + digits;
  } else {
    Pad(s, prefix + digits, sp.left, ' ', sp.width);
  }
}

void Format(const Conversion& sp, va_list* ap, std::string* s) {
  switch (sp.conv) {
    case '%':
      *s += '%';
      break;
    case 'c':
    case 'C':
      FormatChar(sp, ap, s);
      break;
    case 's':
    case 'S':
      FormatText(sp, ap, s);
      break;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'p':
      FormatNumber(sp, ap, s);
      break;
    default:  // unknown conversion: written as it stands
      *s += sp.conv;
      break;
  }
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
    Conversion sp;
    f = ParseConversion(f + 1, &sp);
    if (!sp.conv) break;
    Format(sp, &ap, &s);
  }
  va_end(ap);
  if (s.size() > kMax - 1) s.resize(kMax - 1);
  memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}

void InitCommonControls(void) {}
