// --headless --metrics FILE: what the rules hold, after each pass, in the
// text format that a node agent's textfile collector reads.
#pragma once

#include <string>
#include <vector>

#include "process/status.h"

// A label value of any bytes, quotes included: backslash, quote and newline
// escaped as the format asks, and each byte of no UTF-8 character as U+FFFD,
// which *lossy tells (the label rule_hex then gives the bytes).
std::string MetricsLabel(const std::string& bytes, bool* lossy);

// What the pass itself tells.
struct PassFacts {
  double seconds = 0;             // from the pass's start to its end
  int processes = 0;              // every process the pass looked at
  int pinned = 0;                 // instances the pass left on their rule's processors
  unsigned long long passes = 0;  // passes since the start
};

// The whole file: per rule its instances, those held and those not held by
// cause, then the pass's facts.
std::string MetricsText(const std::vector<RuleStatus>& rules, const PassFacts& pass);
