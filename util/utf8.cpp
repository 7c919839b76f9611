#include "util/utf8.h"

size_t Utf8CharAt(const std::string& text, size_t at, char32_t* code) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const size_t left = text.size() - at;
  const unsigned char c = p[0];
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  size_t len;
  char32_t value, least;
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2, value = c & 0x1f, least = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3, value = c & 0x0f, least = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4, value = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (size_t k = 1; k < len; k++) {
    if ((p[k] & 0xc0) != 0x80) return 0;
    value = value << 6 | (p[k] & 0x3f);
  }
  if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code = value;
  return len;
}

bool ActsOnText(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x061c || code == 0x200e || code == 0x200f ||
         (code >= 0x2028 && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069);
}

std::string QuotedUtf8(const std::string& text, std::string (*escape)(char32_t code), bool* lossy) {
  std::string out = "\"";
  *lossy = false;
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    size_t len = Utf8CharAt(text, at, &code);
    if (len == 0) {
      out += "\xef\xbf\xbd";
      *lossy = true;
      at++;
      continue;
    }
    std::string escaped = escape(code);
    if (escaped.empty()) out.append(text, at, len);
    else out += escaped;
    at += len;
  }
  return out + "\"";
}

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
