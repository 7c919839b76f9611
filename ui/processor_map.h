// Where the windows read the processor map from, and the processors it has.
#pragma once

#include "platform/win.h"
#include "process/topology.h"
#include "util/cpuset.h"

// The map the dialog lays out and the present processors are read from: this
// machine's (ReadTopology) unless a reader is given, as tests give the map of
// a tree of /sys. False with the system's error when there is no map.
using ProcessorMapReader = bool (*)(Topology* map, DWORD* error);
void ReadProcessorMapWith(ProcessorMapReader reader);
bool ReadProcessorMap(Topology* map, DWORD* error);
// Every processor that the map has (the system mask's where there is none).
CpuSet PresentProcessors();
// A map of the system mask's processors alone, for a system that tells none.
Topology PlainMap();
