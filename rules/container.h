// The program's one rule list, shared by the enforcement thread and every
// writer of the rules: here, beside the list's type, so that the pass below
// the rules file's owner reaches it without calling upward.
#pragma once

#include <mutex>

#include "rules/mydata.h"

// The rules. Every lookup by the enforcement thread and every change of the
// list happens under containerLock: a change frees records and moves the
// slot block under a lookup's feet.
extern MYDATA container;
extern std::mutex containerLock;
