#include "cli/metrics.h"

#include <stdio.h>

#include "util/utf8.h"

namespace {

// The collector refuses a label of no UTF-8: QuotedUtf8 puts U+FFFD in its place.
std::string LabelEscape(char32_t code) {
  if (code == '\\' || code == '"') return std::string("\\") + static_cast<char>(code);
  if (code == '\n') return "\\n";
  return "";
}

}  // namespace

std::string MetricsLabel(const std::string& bytes, bool* lossy) { return QuotedUtf8(bytes, LabelEscape, lossy); }

namespace {

// Every cause that keeps an instance off its rule's processors, in the
// order --status tells them.
const InstanceState kCauses[] = {InstanceState::kNotPinned, InstanceState::kOtherUser, InstanceState::kRefused,
                                 InstanceState::kAbsent,    InstanceState::kConfined,  InstanceState::kDisjoint,
                                 InstanceState::kEnded};

// rule="..." and, for a path of no UTF-8, rule_hex="...", which keeps two
// such rules apart; from="rules.d/NAME" for a rule of rules.d, which keeps
// it apart from data.txt's of the same path.
std::string RuleLabels(const RuleStatus& r) {
  bool lossy;
  std::string out = "rule=" + MetricsLabel(r.path, &lossy);
  if (lossy) out += ",rule_hex=\"" + HexOf(r.path) + "\"";
  if (r.from != "data.txt") out += ",from=" + MetricsLabel(r.from, &lossy);
  return out;
}

void Head(std::string* out, const char* name, const char* type, const char* help) {
  *out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

std::string Number(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.6f", value);
  return text;
}

}  // namespace

std::string MetricsText(const std::vector<RuleStatus>& rules, const PassFacts& pass) {
  std::vector<std::string> labels;
  labels.reserve(rules.size());
  for (const RuleStatus& r : rules) labels.push_back(RuleLabels(r));
  std::string out;
  Head(&out, "quorvane_rule_instances", "gauge", "Running instances of the rule's program.");
  for (size_t k = 0; k < rules.size(); k++)
    out += "quorvane_rule_instances{" + labels[k] + "} " + std::to_string(rules[k].instances.size()) + "\n";
  Head(&out, "quorvane_rule_held", "gauge", "Instances on the processors of their rule that this machine has.");
  for (size_t k = 0; k < rules.size(); k++)
    out += "quorvane_rule_held{" + labels[k] + "} " + std::to_string(rules[k].held) + "\n";
  Head(&out, "quorvane_rule_not_held", "gauge", "Instances off their rule's processors, by cause.");
  for (size_t k = 0; k < rules.size(); k++) {
    for (InstanceState cause : kCauses) {
      int n = 0;
      for (const InstanceStatus& i : rules[k].instances) n += i.state == cause;
      // Every cause written, 0 too, so that an alert sees a series end at 0.
      out += "quorvane_rule_not_held{" + labels[k] + ",state=\"" + StateKey(cause) + "\"} " + std::to_string(n) + "\n";
    }
  }
  Head(&out, "quorvane_pass_duration_seconds", "gauge", "How long the last pass took.");
  out += "quorvane_pass_duration_seconds " + Number(pass.seconds) + "\n";
  Head(&out, "quorvane_pass_processes", "gauge", "Processes the last pass looked at.");
  out += "quorvane_pass_processes " + std::to_string(pass.processes) + "\n";
  Head(&out, "quorvane_pass_pinned", "gauge", "Instances the last pass left on their rule's processors.");
  out += "quorvane_pass_pinned " + std::to_string(pass.pinned) + "\n";
  Head(&out, "quorvane_passes_total", "counter", "Passes since the program started.");
  out += "quorvane_passes_total " + std::to_string(pass.passes) + "\n";
  return out;
}
