// One line of the rules file and the rule it stands for: "name|mask" with the
// mask in hexadecimal, ended by CR LF.
#pragma once

#include <stddef.h>

#include <string>

#include "rules/mydata.h"

// The longest line the line reader delivers whole, its line end included.
constexpr size_t kLineBytes = 520;

// The rule of one line, its line feed taken off, built in *e: the name folded
// to lower case over the first *nameLength bytes of e->name, which the caller
// keeps zero past them, and the mask. False when the line is no rule (a
// comment, too long, no "|", a mask that is no number, a name that Add would
// refuse), with *e untouched.
bool ReadRuleLine(const char* raw, size_t length, ENTRY* e, size_t* nameLength);

// Appends the entry's line, its mask given at least four digits; nothing for
// a name that no rule can hold (put in past Add), whose line would forge others.
void WriteRuleLine(std::string* text, const ENTRY& e);
