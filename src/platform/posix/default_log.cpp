// POSIX implementation of the default log's place. A program run from a
// build or an unpacked folder keeps its log beside itself, as on Windows. One
// installed below a system directory keeps it where the XDG base directory
// rules put state that outlives a run: $XDG_STATE_HOME, else
// ~/.local/state, as /usr/bin is no place a user may (or root should) write.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/ustring.h"
#include "platform/lossless_utf8.h"
#include "platform/paths.h"
#include "platform/posix/posix_internal.h"

namespace platform {

namespace {

bool InSystemDirectory(const std::u16string& program) {
  for (const char16_t* root : {u"/usr/", u"/bin/", u"/sbin/", u"/opt/"}) {
    if (StartsWith(program, root)) return true;
  }
  return false;
}

// An absolute path from the environment; a relative one counts as unset, as
// the XDG base directory rules ask.
std::optional<std::string> AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> StateHome() {
  if (auto state = AbsoluteVariable("XDG_STATE_HOME")) return state;
  std::optional<std::string> home = AbsoluteVariable("HOME");
  if (!home) {
    const struct passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return std::nullopt;
    home = std::string(user->pw_dir);
  }
  return *home + "/.local/state";
}

// The log's folder in the state folder, or nothing where the log lies
// beside the program.
std::optional<std::u16string> StateFolder() {
  if (!InSystemDirectory(ProgramPath())) return std::nullopt;
  const std::optional<std::string> home = StateHome();
  if (!home) return std::nullopt;
  return DecodeLosslessUtf8(*home + "/zscheck");
}

}  // namespace

std::u16string DefaultLogPath() {
  const std::u16string besideProgram = ReplaceExtension(ProgramPath(), u".log");
  const std::optional<std::u16string> folder = StateFolder();
  if (!folder) return besideProgram;
  return *folder + u'/' + FileNamePart(besideProgram);
}

void PrepareLogFolder(const std::u16string& logPath) {
  if (logPath != DefaultLogPath()) return;
  std::string native;
  if (!posix::NativePath(ParentDirectory(logPath), native)) return;
  // Each missing folder from the top down, for the user alone: the log
  // names the user's files.
  for (std::size_t slash = native.find('/', 1);; slash = native.find('/', slash + 1)) {
    const std::string folder = native.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace platform
