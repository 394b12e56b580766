// zscheck: finds the files that match wildcard masks and tells in which
// character set each is stored.
#include "LxKonsole/konsole.h"
#include "app/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::InitializeProcess(argc, argv);
  ConsoleStartup();
  return ProgramMain();
}
