// POSIX terminal modes: the program's settings of the terminal of standard
// input, and giving the user's settings back on every way out.
//
// Assumes Linux with glibc. The state below is plain data read by signal
// handlers, which use only async-signal-safe calls (tcsetattr, tcgetpgrp,
// getpgrp, sigaction, sigprocmask, raise), on an alternate stack for the
// faults of the program's own code.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal.h"

namespace platform::posix {

namespace {

struct termios UserSettings;     // as the terminal was before; given back
struct termios ProgramSettings;  // what the program runs with
volatile sig_atomic_t Owned = 0;    // the terminal was taken over
bool StandardInputIsData = false;   // a list comes on it: leave it alone
volatile sig_atomic_t InForce = 0;  // ProgramSettings are set on it now
bool OutputSame = false;

// Besides EndingSignals(), the faults of the program's own code: the process
// must not die of one with the terminal left without echo either. SIGKILL
// and SIGSTOP cannot be caught; a shell with job control restores its own
// settings after them.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The stack the fault handler runs on: a fault from an overflowing stack
// leaves no room on the stack that overflowed. Untouched, it costs no memory.
alignas(16) char FaultStack[64 * 1024];

// True when the program may set the terminal: it runs in the terminal's
// foreground process group, or the terminal is not its controlling terminal
// at all (then no job control stands in the way). A program in the
// background that set the terminal would be stopped by SIGTTOU, and would
// disturb the shell that owns the terminal meanwhile.
bool InForeground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group == -1 || group == getpgrp();
}

void ApplyProgramSettings() {
  if (!Owned) return;
  if (InForeground() && tcsetattr(STDIN_FILENO, TCSANOW, &ProgramSettings) == 0) {
    InForce = 1;
  } else {
    InForce = 0;
  }
}

// TCSANOW, not TCSADRAIN: output held up by flow control (Ctrl+S) must not
// keep a dying program from giving the terminal back.
void RestoreUserSettings() {
  if (InForce && InForeground()) tcsetattr(STDIN_FILENO, TCSANOW, &UserSettings);
  InForce = 0;
}

void RestoreAtExit() { RestoreUserSettings(); }

void SetHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Gives the terminal back, then dies by the same signal, so that the parent
// sees the true cause. The signal stays blocked until the handler returns and
// is then taken by its default action; after a fault of the program's own
// code, that happens before the faulting instruction could run again.
void EndBySignal(int signal) {
  RestoreUserSettings();
  SetHandler(signal, SIG_DFL, 0);
  raise(signal);
}

// Ctrl+Z: the terminal goes back to the user while the program is stopped.
void StopBySignal(int) {
  const int savedErrno = errno;
  RestoreUserSettings();
  SetHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until continued
  SetHandler(SIGTSTP, StopBySignal, SA_RESTART);
  ApplyProgramSettings();
  errno = savedErrno;
}

// Continued (after SIGTSTP, SIGSTOP, or brought to the foreground): a shell
// has set its own settings meanwhile, so the program's are set again where
// the program now runs in the foreground.
void ContinueBySignal(int) {
  const int savedErrno = errno;
  ApplyProgramSettings();
  errno = savedErrno;
}

// Installs a handler only where the signal still has its default action: a
// program started with nohup, or in the background by a shell without job
// control, must keep ignoring what its starter told it to ignore, and a
// handler that a runtime loaded before the program set up (a sanitizer's
// report of a fault) stays in place.
void HandleIfDefault(int signal, void (*handler)(int), int flags) {
  struct sigaction previous = {};
  if (sigaction(signal, nullptr, &previous) != 0) return;
  if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) return;
  SetHandler(signal, handler, flags);
}

// Sets up FaultStack as the stack of handlers that ask for one, unless the
// process has such a stack already.
void ProvideFaultStack() {
  stack_t current = {};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t own = {};
  own.ss_sp = FaultStack;
  own.ss_size = sizeof FaultStack;
  sigaltstack(&own, nullptr);
}

// Changes the program's settings with the job-control handlers held off, so
// that a handler never sets half-changed settings.
template <typename Change>
bool ChangeProgramSettings(Change change) {
  if (!Owned) return false;
  sigset_t held, previous;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGCONT);
  sigprocmask(SIG_BLOCK, &held, &previous);
  const struct termios before = ProgramSettings;
  change(ProgramSettings);
  bool ok = true;
  const bool changed = before.c_lflag != ProgramSettings.c_lflag ||
                       before.c_oflag != ProgramSettings.c_oflag;
  if (changed && InForce) ok = tcsetattr(STDIN_FILENO, TCSANOW, &ProgramSettings) == 0;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

bool SameTerminal(int a, int b) {
  struct stat sa, sb;
  return isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGXCPU, SIGUSR1, SIGUSR2,
                     SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT}) {
    sigaddset(&set, signal);
  }
  // From SIGRTMIN on: the C library keeps the ones below for itself.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

void TakeOverTerminal() {
  static bool done = false;
  if (done || StandardInputIsData) return;
  done = true;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &UserSettings) != 0) return;
  OutputSame = SameTerminal(STDIN_FILENO, STDOUT_FILENO);

  ProgramSettings = UserSettings;
  // Keys arrive one by one as they are typed, and nothing is echoed: the
  // program writes what it shows itself (the choice of the (J/N) question).
  ProgramSettings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  ProgramSettings.c_cc[VMIN] = 1;
  ProgramSettings.c_cc[VTIME] = 0;

  // The way back is in place before the terminal is changed.
  std::atexit(RestoreAtExit);
  const sigset_t ending = EndingSignals();
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) == 1) HandleIfDefault(signal, EndBySignal, 0);
  }
  ProvideFaultStack();
  for (int signal : kFaultSignals) HandleIfDefault(signal, EndBySignal, SA_ONSTACK);
  HandleIfDefault(SIGTSTP, StopBySignal, SA_RESTART);
  SetHandler(SIGCONT, ContinueBySignal, SA_RESTART);
  Owned = 1;
  ApplyProgramSettings();
}

bool TerminalInHand() { return InForce != 0; }

bool OutputIsTheTerminal() { return Owned && OutputSame; }

bool GetSignalKeys(bool& on) {
  if (!Owned) return false;
  on = (ProgramSettings.c_lflag & ISIG) != 0;
  return true;
}

bool SetSignalKeys(bool on) {
  return ChangeProgramSettings([on](struct termios& t) {
    if (on) {
      t.c_lflag |= ISIG;
    } else {
      t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
  });
}

bool GetOutputProcessing(bool& on) {
  if (!OutputIsTheTerminal()) return false;
  on = (ProgramSettings.c_oflag & OPOST) != 0;
  return true;
}

bool SetOutputProcessing(bool on) {
  if (!OutputIsTheTerminal()) return false;
  return ChangeProgramSettings([on](struct termios& t) {
    if (on) {
      t.c_oflag |= OPOST;
    } else {
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    }
  });
}

}  // namespace platform::posix

namespace platform {

void KeepStandardInputAsData() { posix::StandardInputIsData = true; }

}  // namespace platform
