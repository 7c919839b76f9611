#include "rules/at_rule.h"

#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>

#include "platform/ascii.h"
#include "rules/kept_lines.h"
#include "rules/name_index.h"
#include "rules/rule_line.h"

bool HoldsAsAtText(const std::string& text) {
  return !text.empty() && text.find_first_of(std::string("|\r\n\0", 4)) == std::string::npos;
}

bool AtTextOfLine(const char* line, size_t n, std::string* text) {
  if (n && line[n - 1] == '\n') --n;
  const char* nul = static_cast<const char*>(memchr(line, '\0', n));
  if (nul) n = static_cast<size_t>(nul - line);
  if (n && line[n - 1] == '\r') --n;
  // A comment is no rule, whatever it holds.
  if (!n || line[0] == ';') return false;
  size_t bar = n;
  while (bar > 0 && line[bar - 1] != '|') --bar;
  if (bar == 0 || bar >= n || line[bar] != '@') return false;
  if (text) text->assign(line + bar + 1, n - bar - 1);
  return true;
}

namespace {

// The text of the record's kept line; the caller holds the list's lock.
bool AtTextOf(const MYDATA& list, const void* record, std::string* text) {
  SideTable<KeptTable>& kept = TheKeptTables();
  std::lock_guard<std::mutex> hold(kept.lock);
  const KeptTable* lines = kept.Find(&list);
  if (!lines || !lines->HoldsAtLines()) return false;
  const std::string* line = lines->LineOf(record);
  return line && AtTextOfLine(line->data(), line->size(), text);
}

}  // namespace

bool AtTextAt(const MYDATA& list, int i, std::string* text) {
  if (i < 0 || i >= list.count || list.items[i].size < sizeof(ENTRY)) return false;
  const ENTRY* e = list.At(i);
  if (e->mask) return false;
  return AtTextOf(list, e, text);
}

bool FindAtText(MYDATA& list, const char* path, std::string* text) {
  {
    SideTable<KeptTable>& kept = TheKeptTables();
    std::lock_guard<std::mutex> hold(kept.lock);
    const KeptTable* lines = kept.Find(&list);
    if (!lines || !lines->HoldsAtLines()) return false;
  }
  const ENTRY* e = FindEntry(list, path);
  if (!e || e->mask) return false;
  return AtTextOf(list, e, text);
}

int AddAtRule(MYDATA& list, const char* path, const std::string& text) {
  if (!path || !HoldsAsRule(path) || !HoldsAsAtText(text)) return -1;
  ENTRY e;
  memset(&e, 0, sizeof e);
  size_t n = strlen(path);
  memcpy(e.name, path, n);
  FoldAsciiInPlace(e.name);
  // Read back as this same rule: a line the reader would keep whole is none.
  std::string line;
  try {
    line.reserve(n + text.size() + 4);
    line.append(e.name, n);
    line += "|@";
    line += text;
    line += "\r\n";
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (line.size() - 1 >= kAtLineBytes) return -1;
  int at = list.Add(&e, sizeof e);
  if (at < 0) return -1;
  try {
    SideTable<KeptTable>& kept = TheKeptTables();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.Of(&list).KeepVerbatim(list.items[at].data, std::move(line));
  } catch (const std::bad_alloc&) {
    list.Del(at);  // else it would be saved as "name|0000"
    return -1;
  }
  return at;
}

std::string RuleValueText(const CpuSet& processors) {
  if (processors.Wide()) return "@" + FormatCpuSet(processors);
  char mask[16];
  snprintf(mask, sizeof mask, "%04x", static_cast<unsigned>(processors.Low32()));
  return mask;
}

int RuleAndAtCount(MYDATA& list) {
  int n = list.RuleCount();
  std::string text;
  for (int i = 0; i < list.count; i++)
    if (AtTextAt(list, i, &text)) n++;
  return n;
}
