// The process operations' part that the rest of the layer calls.
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "platform/win.h"

namespace qv {

// What a listing of /proc saw: each process's id and its folder's inode,
// which a process that ends and one that takes its id never share.
void KeepListing(const std::vector<DWORD>& ids, const std::vector<ino_t>& folders);

class Processors;
class ProcessObject;
// The union of the processors of the process's threads, each read with a
// size the kernel accepts, the threads kept from an earlier read where they
// are still the same (ThreadCache); false, with the last error, when the
// handle may not read it or no thread could be read. all keeps its room.
bool ReadProcessProcessors(HANDLE process, std::shared_ptr<ProcessObject>* object, Processors* all);

}  // namespace qv
