// zscheck: finds the files that match wildcard masks and tells in which
// character set each is stored.
#include "app/run.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
