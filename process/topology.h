// The machine's processor map and the sets named by it: which processor is
// which core's which thread, of what class, under which level-3 cache, in
// which package and NUMA node; where this copy is confined, its processors
// alone. The mask forms give a set's processors among 0 to 31, for the
// callers that hold 32 bits; the CpuSet forms give every processor.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"
#include "util/cpuset.h"

enum ProcessorClass { kNoClass, kPerformance, kEfficiency, kMiddleClass };

struct ProcessorPlace {
  int cpu = 0;
  int package = 0;                // packages numbered from 0 in the order of their first processor
  int core = 0;                   // cores numbered the same way, over the whole machine
  int thread = 0;                 // its place among its core's processors
  int threads = 1;                // its core's processors
  ProcessorClass cls = kNoClass;  // kNoClass where the machine's cores do not differ
  int cache = -1;                 // level-3 group, the largest first; -1 for none
  unsigned long long cacheBytes = 0;
  int node = 0;   // the system's number of its NUMA node; -1 where the nodes told name it in none
  int group = 0;  // its processor group: cpu / 64, in every build (process/affinity_groups.h)
};

struct Topology {
  std::vector<ProcessorPlace> cpus;  // ascending
  int packages = 0, caches = 0;
  std::vector<int> nodes;  // ascending
  bool classes = false;    // the cores differ
  int groups = 1;          // processor groups, the highest processor's group and those below
  // Where this copy is confined (its control group's cpuset): the processors
  // it may use, the only ones in cpus; empty where nothing confines it.
  // Packages, cores, caches and nodes keep the machine's numbers.
  std::vector<int> confinedTo;
};

// From GetLogicalProcessorInformationEx records (RelationAll); records of
// kinds not known here are passed over. False when they name no core.
bool TopologyFromRecords(const void* records, DWORD length, Topology* out);
// This machine's map, cut to the processors this copy is confined to where it
// is; false with the system's error code when it gives none (Windows before
// 7 has no such call).
bool ReadTopology(Topology* out, DWORD* error);
// The map cut to the allowed processors (any order), confinedTo set to
// those it keeps; left whole where it would keep none or all.
void ConfineTopology(Topology* map, const std::vector<int>& allowed);

// A set word: performance, efficiency, one-per-core, cache:N, node:N,
// package:N. False, with the reason, for a word this machine has no such set
// for, or one that has none of processors 0 to 31.
bool NamedSet(const Topology& map, const std::string& word, DWORD* mask, std::string* why);
// The sets that pick some of this machine's processors 0 to 31, not all.
std::vector<std::string> SetWords(const Topology& map);
// The first of SetWords that is exactly mask; "" for none.
std::string SetNameOf(const Topology& map, DWORD mask);

// A list like "0-3,8" with set words among its items ("performance,0-1"):
// the union. The map is read only for a text with a word in it. False with
// a message for the user.
bool ParseProcessors(const char* text, DWORD* mask, std::string* why);
bool ParseProcessors(const char* text, const Topology& map, DWORD* mask, std::string* why);

// The same over every processor. A set word gives the map's processors
// (false where it has none); a number is kept as written, 0 to
// CpuSet::kLimit - 1, whether or not this machine has it.
bool NamedSet(const Topology& map, const std::string& word, CpuSet* set, std::string* why);
// The sets that pick some of the map's processors, not all.
std::vector<std::string> SetWordsAll(const Topology& map);
// The first of SetWordsAll that is exactly set; "" for none.
std::string SetNameOf(const Topology& map, const CpuSet& set);
bool ParseProcessors(const char* text, const Topology& map, CpuSet* set, std::string* why);
// The map's processors.
CpuSet MapProcessors(const Topology& map);
// Whether word is one of the set forms (any case), whether or not this
// machine has that set: a rule's word that is no set at all is unreadable,
// one that names a group this machine has not names nothing here.
bool SetWordKnown(const std::string& word);

// A header line, then one line per processor, fields split by tabs.
std::string MapText(const Topology& map);
// Why a confined map holds only some processors: "confined to CPU 0-3 by
// its control group"; "" where the map is the machine's.
std::string ConfinementNote(const Topology& map);
// "CPU 5: performance core 2, second thread; cache group 0, 32 MB; node 0"
std::string DescribeProcessor(const Topology& map, int cpu);
