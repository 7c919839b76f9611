// --map: this machine's processor map, a header line and one line per processor.
#include <stdio.h>

#include <string>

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
  // On the side, so that the table stays the same for scripts; and before
  // it, so that nobody reads the table as the machine's.
  const std::string note = ConfinementNote(map);
  if (!note.empty()) Complain(note + ": the map shows those processors alone, not the whole machine's");
  fputs(MapText(map).c_str(), stdout);
  return Printed("map") ? 0 : 1;
}
