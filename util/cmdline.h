// One argument of a command line, quoted as the C runtime's split reads it
// back: backslashes count only before a quote, which they then escape. The
// start-at-login value is written this way, and the Linux layer writes its
// command lines back the same way.
#pragma once

#include <string>

inline std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}
