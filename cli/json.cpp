#include "cli/json.h"

#include <stdio.h>

#include "util/cpulist.h"
#include "util/utf8.h"

std::string JsonText(const std::string& text, bool* lossy) {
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
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (ActsOnText(code)) {
      // Valid JSON raw too, but a terminal showing the line would act on them.
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(code));
      out += esc;
    } else {
      out.append(text, at, len);
    }
    at += len;
  }
  return out + "\"";
}

namespace {

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// "path" (and "path_hex" with its bytes when it is no UTF-8), then the same
// for the running file's name.
std::string JsonPath(const char* key, const std::string& path) {
  bool lossy;
  std::string out = std::string("\"") + key + "\":" + JsonText(path, &lossy);
  if (lossy) out += std::string(",\"") + key + "_hex\":\"" + Hex(path) + "\"";
  return out;
}

}  // namespace

std::string StatusJson(const RuleStatus& r, const std::string& set) {
  std::string out = "{" + JsonPath("path", r.path);
  if (!r.running.empty()) out += "," + JsonPath("running_path", r.running);
  out += ",\"cpus\":\"" + FormatCpuList(r.mask, ",") + "\",\"cpus_here\":\"" + FormatCpuList(r.given, ",") + "\"";
  if (!set.empty()) out += ",\"set\":\"" + set + "\"";
  out += std::string(",\"exists\":") + (r.exists ? "true" : "false");
  out += ",\"instances\":" + std::to_string(r.instances.size()) + ",\"threads\":" + std::to_string(r.threads) +
         ",\"held\":" + std::to_string(r.held) + ",\"processes\":[";
  for (size_t k = 0; k < r.instances.size(); k++) {
    const InstanceStatus& i = r.instances[k];
    if (k) out += ",";
    out += "{\"pid\":" + std::to_string(i.pid) + ",\"threads\":" + std::to_string(i.threads) + ",\"cpus\":\"" +
           FormatCpuList(i.mask, ",") + "\",\"state\":\"" + StateKey(i.state) + "\"}";
  }
  return out + "]}";
}
