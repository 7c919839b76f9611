// The Linux entry point of the program with no windows.
#include "cli/windowless.h"
#include "platform/linux_kernel/start.h"

int main(int argc, char** argv) {
  qv::StartKernelSide();
  return RunWindowless(argc, argv);
}
