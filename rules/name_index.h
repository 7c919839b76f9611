// The index that MYDATA::Find looks rules up by: the first rule of each name,
// folded as strcmpz compares names, found by hash. It is built anew once any
// record array has changed since, so a lookup between two changes costs one
// pass over the path whatever the number of rules.
#pragma once

class MYDATA;
struct ENTRY;

// The first entry of the path (any case), mask 0 or not, as MYDATA::Find
// sees it; null when none.
const ENTRY* FindEntry(MYDATA& list, const char* path);

// Lets go of the list's index, for a list about to be destroyed.
void DropNameIndex(const MYDATA* list);
