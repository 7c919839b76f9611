// --map: this machine's processor map, a header line and one line per processor.
#include <stdio.h>

#include "cli/command_steps.h"
#include "cli/commands.h"
#include "process/topology.h"
#include "services/errors.h"

int PrintMap() {
  Topology map;
  DWORD error = 0;
  if (!ReadTopology(&map, &error)) {
    Complain("this system does not tell its processor map: " + ErrorText(error));
    return 1;
  }
  fputs(MapText(map).c_str(), stdout);
  return Printed("map") ? 0 : 1;
}
