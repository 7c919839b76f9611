#include "rules/rule_line.h"

#include <stdio.h>
#include <string.h>

// Beside the writer, whose every line asks it.
bool HoldsAsRule(const char* path) {
  size_t n = strnlen(path, sizeof(ENTRY::name));
  return n < sizeof(ENTRY::name) && !memchr(path, '\r', n) && !memchr(path, '\n', n);
}

void WriteRuleLine(std::string* text, const ENTRY& e) {
  if (!HoldsAsRule(e.name)) return;
  char mask[32];
  snprintf(mask, sizeof mask, "%04x", static_cast<unsigned>(e.mask));
  text->append(e.name, strnlen(e.name, sizeof e.name));
  *text += '|';
  *text += mask;
  *text += "\r\n";
}
