// The resource-script reader on arbitrary bytes: a dialog it reads, written
// back as a script of its own, reads back the same, and a refusal says why.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/qt/rcfile.h"

namespace {

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += "\"\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out + "\"";
}

std::string Number(long long v) { return std::to_string(v); }

std::string Style(DWORD v) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

// A control's style starts as WS_CHILD | WS_VISIBLE; NOT clears those first.
std::string Script(const qv::DlgTemplate& d) {
  std::string s = "DIALOG DIALOG " + Number(d.x) + ", " + Number(d.y) + ", " + Number(d.cx) + ", " + Number(d.cy) +
                  "\nSTYLE " + Style(d.style) + "\nEXSTYLE " + Style(d.exstyle) + "\nCAPTION " + Quoted(d.caption) +
                  "\nFONT " + Number(d.pointSize) + ", " + Quoted(d.face) + "\nBEGIN\n";
  for (const qv::DlgItem& c : d.items)
    s += "  CONTROL " + Quoted(c.text) + ", " + Number(c.id) + ", " + Quoted(c.cls) + ", NOT 0x50000000 | " +
         Style(c.style) + ", " + Number(c.x) + ", " + Number(c.y) + ", " + Number(c.cx) + ", " + Number(c.cy) + ", " +
         Style(c.exstyle) + "\n";
  return s + "END\n";
}

bool Same(const qv::DlgTemplate& a, const qv::DlgTemplate& b) {
  if (a.style != b.style || a.exstyle != b.exstyle || a.x != b.x || a.y != b.y || a.cx != b.cx || a.cy != b.cy ||
      a.caption != b.caption || a.pointSize != b.pointSize || a.face != b.face || a.items.size() != b.items.size())
    return false;
  for (size_t i = 0; i < a.items.size(); ++i) {
    const qv::DlgItem &p = a.items[i], &q = b.items[i];
    if (p.cls != q.cls || p.text != q.text || p.id != q.id || p.style != q.style || p.exstyle != q.exstyle ||
        p.x != q.x || p.y != q.y || p.cx != q.cx || p.cy != q.cy)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  qv::FindIconFile(script, "1");
  qv::DlgTemplate d;
  std::string error;
  bool ok = qv::ReadDialogTemplate(script, "DIALOG", &d, &error);
  if (ok != error.empty()) abort();
  if (!ok) return 0;
  for (const qv::DlgItem& c : d.items)
    if (c.id < 0 || c.id > 0xFFFF) abort();
  qv::DlgTemplate back;
  std::string again = Script(d);
  if (!qv::ReadDialogTemplate(again, "DIALOG", &back, &error) || !Same(d, back)) {
    fprintf(stderr, "written back as:\n%s\nerror: %s\n", again.c_str(), error.c_str());
    abort();
  }
  return 0;
}
