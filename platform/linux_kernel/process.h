// The process operations' part that the rest of the layer calls.
#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/win.h"

namespace qv {

// What a listing of /proc saw: each process's id and its folder's inode,
// which a process that ends and one that takes its id never share.
void KeepListing(const std::vector<DWORD>& ids, const std::vector<ino_t>& folders);

}  // namespace qv
