// Another process over the layer, with no window of its own: posts a
// registered message to every top-level window, as a second start does.
//   poster NAME WPARAM
#include <cstdlib>

#include "platform/win.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  UINT msg = RegisterWindowMessageA(argv[1]);
  if (!msg) return 3;
  return PostMessageA(HWND_BROADCAST, msg, static_cast<WPARAM>(strtoul(argv[2], nullptr, 10)), 0) ? 0 : 4;
}
