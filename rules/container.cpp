#include "rules/container.h"

MYDATA container;
std::mutex containerLock;
DirRules dirRules;

std::string RuleSource(const MYDATA* list, int at) {
  if (list == &dirRules.rules) return dirRules.FileOf(at);
  return "data.txt";
}
