// --status --json: one object a line, strict UTF-8 JSON whatever bytes a
// path holds.
#pragma once

#include <string>

#include "process/status.h"

// A JSON string of any bytes: UTF-8 characters as they are, controls,
// direction marks and separators as \u escapes, and each byte of no UTF-8
// character as U+FFFD, which *lossy tells.
std::string JsonText(const std::string& text, bool* lossy);
// set: the machine's set that the rule equals here, or empty.
std::string StatusJson(const RuleStatus& r, const std::string& set);
