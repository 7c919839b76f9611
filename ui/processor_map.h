// Where the windows read the processor map from, and the processors it has.
#pragma once

#include "platform/win.h"
#include "process/topology.h"
#include "util/cpuset.h"

// The map the windows lay out (ReadTopology's). False with the system's
// error when there is none.
bool ReadProcessorMap(Topology* map, DWORD* error);
// Every processor that the map has (the system mask's where there is none).
CpuSet PresentProcessors();
// A map of the system mask's processors alone, for a system that tells none.
Topology PlainMap();
