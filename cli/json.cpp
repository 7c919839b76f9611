#include "cli/json.h"

#include <stdio.h>

#include "util/cpulist.h"
#include "util/utf8.h"

namespace {

std::string JsonEscape(char32_t code) {
  if (code == '"' || code == '\\') return std::string("\\") + static_cast<char>(code);
  if (!ActsOnText(code)) return "";
  // Valid JSON raw too, but a terminal showing the line would act on them.
  char esc[8];
  snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(code));
  return esc;
}

}  // namespace

std::string JsonText(const std::string& text, bool* lossy) { return QuotedUtf8(text, JsonEscape, lossy); }

namespace {

// "path" (and "path_hex" with its bytes when it is no UTF-8), then the same
// for the running file's name.
std::string JsonPath(const char* key, const std::string& path) {
  bool lossy;
  std::string out = std::string("\"") + key + "\":" + JsonText(path, &lossy);
  if (lossy) out += std::string(",\"") + key + "_hex\":\"" + HexOf(path) + "\"";
  return out;
}

}  // namespace

std::string StatusJson(const RuleStatus& r, const std::string& set) {
  std::string out = "{" + JsonPath("path", r.path);
  if (!r.running.empty()) out += "," + JsonPath("running_path", r.running);
  if (r.at.empty()) {
    out += ",\"cpus\":\"" + FormatCpuList(r.mask, ",") + "\",\"cpus_here\":\"" + FormatCpuList(r.given, ",") + "\"";
  } else {
    bool lossy;
    out += ",\"rule\":" + JsonText("@" + r.at, &lossy) + ",\"cpus\":\"" + FormatCpuSet(r.set.named) +
           "\",\"cpus_here\":\"" + FormatCpuSet(r.set.here) + "\"";
  }
  if (!set.empty()) out += ",\"set\":\"" + set + "\"";
  out += std::string(",\"set_state\":\"") + SetStateKey(r.set.state) + "\"";
  if (r.set.state != SetState::kHere) {
    bool lossy;
    out += ",\"set_why\":" + JsonText(r.set.why, &lossy);
  }
  out += std::string(",\"exists\":") + (r.exists ? "true" : "false");
  out += "," + JsonPath("from", r.from) + std::string(",\"read_only\":") + (r.from == "data.txt" ? "false" : "true") +
         ",\"pattern\":" + (r.pattern ? "true" : "false") + ",\"overridden\":" + (r.overridden ? "true" : "false");
  out += ",\"instances\":" + std::to_string(r.instances.size()) + ",\"threads\":" + std::to_string(r.threads) +
         ",\"held\":" + std::to_string(r.held) + ",\"processes\":[";
  for (size_t k = 0; k < r.instances.size(); k++) {
    const InstanceStatus& i = r.instances[k];
    if (k) out += ",";
    // The program's path last, after the fields that readers of earlier versions take in order.
    out += "{\"pid\":" + std::to_string(i.pid) + ",\"threads\":" + std::to_string(i.threads) + ",\"cpus\":\"" +
           FormatCpuSet(i.processors) + "\",\"state\":\"" + StateKey(i.state) + "\"" +
           (i.path.empty() ? "" : "," + JsonPath("path", i.path)) + "}";
  }
  return out + "]}";
}
