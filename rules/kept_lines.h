// The lines of a list's file that are no rules (comments, lines edited by
// hand), kept by a load to be written back by every save: each group of
// consecutive lines after the rule it followed or, that rule gone, after the
// nearest earlier one still here; and the lines that loaded as entries of
// mask 0, which are no rules either, each in its entry's place.
#pragma once

#include <stddef.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rules/side_table.h"

struct INDEX;
class MYDATA;

class KeptTable {
 public:
  // A record loaded, which later kept lines follow.
  void Follow(const void* record) { rules_.push_back(record); }
  // A line (or the rest of one) after the records followed so far.
  void Keep(const char* bytes, size_t n);
  // The line that an entry of mask 0 loaded from, or is written as.
  void KeepVerbatim(const void* record, std::string line);
  bool HoldsLines() const { return !groups_.empty() || !verbatim_.empty(); }
  // Whether an entry's line is "name|@..." (rules/at_rule.h): asked of every
  // process that has no rule, so it is told without a look at any line.
  bool HoldsAtLines() const { return atLines_ != 0; }
  // The line an entry of mask 0 is written back as; null for none.
  const std::string* LineOf(const void* record) const {
    auto had = verbatim_.find(record);
    return had == verbatim_.end() ? nullptr : &had->second;
  }

  // Nulls the records that are not in the array any more: a record made
  // later may be given the same address.
  void Forget(const INDEX* items, int count);
  // A record made at the address of one gone is not the rule that lines followed.
  void Forget(const void* record);

  // Takes over the lines of a later load of the same list, after its own;
  // throws bad_alloc, with nothing taken, when there is no room for them.
  void Append(KeptTable& loaded);

  // The list's whole file: each entry's line with the kept lines among them.
  void Write(const MYDATA& list, std::string* text) const;
  // The kept groups, in the order read.
  std::string Lines() const;

  // What the lines know of a record: the line it is written back as, empty
  // for none, and which of the records followed it is.
  void Describe(const void* record, std::string* line, std::vector<size_t>* followed) const;
  // Gives what Describe told of a record to the one made in its place.
  void Restore(const void* record, const std::string& line, const std::vector<size_t>& followed);

 private:
  struct Group {
    size_t after;  // how many of rules_ came before it
    std::string bytes;
  };
  // Where each group goes: (index of the last record before it that is still
  // here, -1 for the start; group), in the order written.
  std::vector<std::pair<int, size_t>> Places(const MYDATA& list) const;

  // The records loaded, in load order, up to the last kept line; null once
  // known to be gone. A load into a list that held records starts with its
  // last one.
  std::vector<const void*> rules_;
  std::vector<Group> groups_;
  std::unordered_map<const void*, std::string> verbatim_;
  size_t atLines_ = 0;  // of verbatim_, the "name|@..." ones
};

// The lists' kept lines; a list without any has none here.
SideTable<KeptTable>& TheKeptTables();
