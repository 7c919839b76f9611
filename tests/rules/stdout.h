// The captured standard output. Windows' text-mode stdout turns each "\n"
// of a "\r\n" into "\r\n" again; the bytes the program asked for are what is
// compared.
#pragma once

#include <string>

inline std::string Normalised(std::string s) {
#ifdef _WIN32
  for (size_t at; (at = s.find("\r\r\n")) != std::string::npos;) s.erase(at, 1);
#endif
  return s;
}
