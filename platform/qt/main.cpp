// The Linux entry point: the program proper starts at WinMain, as on Windows.
#include <string>

#include "platform/linux_kernel/start.h"
#include "platform/qt/processes.h"
#include "platform/win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {
// The program's own module: any non-null value, since the layer knows one module only.
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}  // namespace

int __argc;
char** __argv;

int main(int argc, char** argv) {
  __argc = argc;
  __argv = argv;
  // The command line after the program's name, arguments separated by blanks.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  qv::StartKernelSide();
  // Before anything can be lost to a logout.
  qv::CatchSessionEnd();
  return WinMain(kInstance, nullptr, &line[0], SW_SHOWDEFAULT);
}
