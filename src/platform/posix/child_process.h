// Finding and starting child processes, for the POSIX editor services: a
// program looked up on PATH the way a shell would (less the current
// directory), and started through fork and execv with a plain argument
// vector, never a shell, either let go at once or kept as our own child to
// be waited for.
//
// Every child gets /dev/null as its standard streams (an editor must not
// write into the console, nor read the keys meant for it) and SIGPIPE back
// at its default action.
//
// Error contract: FindOnPath answers with an empty text when nothing fits.
// SpawnDetached reports nothing, as the Windows shell's open reports nothing
// to its caller. SpawnChild returns false with the reason as one of our
// error values (SysError, as a number), for a failure to fork as much as for
// a program that cannot be executed. No function throws.
//
// Valid on Linux with glibc (pipe2, confstr); assumes nothing else of the
// system.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::posix {

// The program found first in a directory of PATH (the system's default path
// when PATH is unset) as a regular file we may execute, or empty. Empty
// entries, which the shell reads as the current directory, are skipped.
std::string FindOnPath(const std::string& program);

// Everything a child needs, prepared before fork so that the child itself
// only makes async-signal-safe calls.
struct ChildPlan {
  std::string program;                 // the file to execute
  std::vector<std::string> arguments;  // argv[0] first
  std::string directory;               // empty: stay where we are
  std::vector<char*> argv;             // filled by Prepare
  struct sigaction defaultAction {};   // filled by Prepare

  void Prepare();
};

// Starts the program and lets it go: nothing of it is left to wait for, and
// closing our terminal does not end it.
void SpawnDetached(ChildPlan plan);

// Starts the program as our own child, to be waited for with waitpid. True
// with its process id; false with the reason in `error` when it could not
// be started.
bool SpawnChild(ChildPlan plan, pid_t& pid, std::uint32_t& error);

// A child's end (a status from waitpid) as a Windows exit code; one ended by
// a signal counts as 128 plus the signal's number, as the shell reports it.
std::uint32_t ExitCodeOf(int status);

}  // namespace platform::posix
