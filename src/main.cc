// nameseek: finds files by a piece of their path, on the Linux host.
#include "driver/run.h"
#include "linux_host/linux_host.h"

int main(int argc, char** argv) {
  nameseek::LinuxHost host(argc, argv);
  return nameseek::RunProgram(host);
}
