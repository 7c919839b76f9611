// What the layer's user side does with other processes and with the end of
// the session (broadcast.cpp, session.cpp); called by the dialog and
// message rooms and by main.cpp.
#pragma once

#include "platform/win.h"

namespace qv {

// Posts to this process's top-level windows and sends to the user's other
// processes over the layer.
BOOL Broadcast(UINT msg, WPARAM wp, LPARAM lp);
// From the first dialog on, broadcasts of other processes reach this one.
void ListenForBroadcasts();

// Before any window: SIGTERM, SIGINT and SIGHUP are caught, to reach the
// top-level windows later as the end of the session.
void CatchSessionEnd();
// Once the application exists: caught signals are delivered from its loop.
void WatchSessionEnd();

}  // namespace qv
