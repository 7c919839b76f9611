// The naming of an exe link on arbitrary link texts, through a real link in
// a scratch folder: a name is the text itself, or the text less the kernel's
// " (deleted)" mark when no file of the marked name is there; a text that is
// no absolute path names nothing.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/linux_kernel/exe_name.h"
#include "platform/linux_kernel/proc_text.h"
#include "tests/support/tempdir.h"

namespace {

const std::string& Link() {
  static std::string link = [] {
    static std::string dir = qvtest::MakeTempDir("qv-fuzz-link-");
    if (dir.empty()) abort();
    atexit([] { qvtest::RemoveTree(dir); });
    return dir + "/exe";
  }();
  return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qv::ExeLink parsed = qv::ReadExeLinkText(text.data(), text.size());
  if (parsed.path != text) abort();
  if (parsed.absolute != (!text.empty() && text[0] == '/' && text.find('\0') == std::string::npos)) abort();
  // A link holds no NUL and at most PATH_MAX - 1 bytes.
  if (text.empty() || text.size() >= 4096 || text.find('\0') != std::string::npos) return 0;
  const std::string& link = Link();
  unlink(link.c_str());
  if (symlink(text.c_str(), link.c_str()) != 0) return 0;
  std::string name = "unset";
  qv::ExeName kind = qv::NameExeLink(link.c_str(), &name);
  if (kind == qv::ExeName::kUnread) abort();  // the link is there
  if (!parsed.absolute && kind != qv::ExeName::kNoFile) abort();
  if (kind != qv::ExeName::kNamed) return 0;
  const std::string mark = " (deleted)";
  bool marked = text.size() > mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0;
  if (name == text) {
    struct stat st;
    if (marked && stat(text.c_str(), &st) != 0) abort();  // a removed file keeps its mark
    return 0;
  }
  if (!marked || name != text.substr(0, text.size() - mark.size())) abort();
  return 0;
}
