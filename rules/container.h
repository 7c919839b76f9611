// The program's one rule list, shared by the enforcement thread and every
// writer of the rules: here, beside the list's type, so that the pass below
// the rules file's owner reaches it without calling upward.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "rules/mydata.h"

// The rules. Every lookup by the enforcement thread and every change of the
// list happens under containerLock: a change frees records and moves the
// slot block under a lookup's feet.
extern MYDATA container;
extern std::mutex containerLock;

// The rules of the folder rules.d beside data.txt, every file's in the order
// read: never written, replaced whole under containerLock.
struct DirRules {
  MYDATA rules;
  std::vector<std::string> files;  // "rules.d/NAME", each file read
  std::vector<int> fileOf;         // for each entry of rules, its file in files
  // "rules.d/NAME" of the entry at; "" when there is no such entry.
  std::string FileOf(int at) const {
    if (at < 0 || static_cast<size_t>(at) >= fileOf.size()) return "";
    return files[static_cast<size_t>(fileOf[static_cast<size_t>(at)])];
  }
  void Swap(DirRules& other) {
    rules.Swap(other.rules);
    files.swap(other.files);
    fileOf.swap(other.fileOf);
  }
};
extern DirRules dirRules;

// Where a rule of either list comes from: "data.txt" or "rules.d/NAME".
std::string RuleSource(const MYDATA* list, int at);
