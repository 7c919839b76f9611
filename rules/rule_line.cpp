#include "rules/rule_line.h"

#include <stdio.h>
#include <string.h>

#include "rules/at_rule.h"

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

size_t ReadLongAtLine(const char* raw, size_t length, ENTRY* e) {
  if (length >= kAtLineBytes || !AtTextOfLine(raw, length, nullptr)) return kNoRule;
  // The name is what comes before the line's last "|", as AtTextOfLine found it.
  const char* nul = static_cast<const char*>(memchr(raw, '\0', length));
  size_t len = nul ? static_cast<size_t>(nul - raw) : length;
  const char* bar = raw + len;
  while (bar[-1] != '|') --bar;
  size_t n = static_cast<size_t>(bar - 1 - raw);
  if (n >= sizeof e->name || memchr(raw, '\r', n)) return kNoRule;
  e->mask = 0;
  for (size_t i = 0; i < n; ++i) e->name[i] = FoldAscii(raw[i]);
  return n;
}
