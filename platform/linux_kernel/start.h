// What the kernel side of the layer needs of the whole process, done in one
// place: once, at the program's start, before its other threads and before
// WinMain. The calls of the layer work without it, only slower.
#pragma once

namespace qv {

// Raises the open-file limit for the task folders that the mask reads hold
// open (see thread_cache.h). Later calls change nothing.
void StartKernelSide();

}  // namespace qv
