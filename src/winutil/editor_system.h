// What the Windows utilities reach outside themselves: the system's window,
// shell, process and registry services (platform::EditorServices) and the
// program's existence test for files (platform::IsExistingFile). The tests install a
// recording fake in place of both.
//
// Error contract: none of these raise; they answer what the services answer.
#pragma once

#include <functional>
#include <string>

namespace platform {
class EditorServices;
}

// The services in use: the installed ones, else the system's.
platform::EditorServices& EditorSystem();

// The existence test in use (the installed one, else platform::IsExistingFile). The
// empty path never exists and is not passed on.
bool EditorFileExists(const std::u16string& path);

// The existence test for an editor program the search has built a path
// for. Those paths are Windows paths; on POSIX, where no Windows editor can
// run, they would name files relative to the current directory, the one the
// user has just had scanned and whose files can be anybody's, so there the
// system's answer is always no. An installed existence test answers for it
// as for files.
bool EditorProgramExists(const std::u16string& path);

// Installs services for the tests; null brings back the system's. Returns the
// services installed before.
platform::EditorServices* UseEditorServices(platform::EditorServices* services);

// Installs an existence test for the tests; an empty one brings back
// platform::IsExistingFile. Returns the test installed before.
using ExistenceTest = std::function<bool(const std::u16string&)>;
ExistenceTest UseExistenceTest(ExistenceTest test);
