#include "winutil/editor_system.h"

#include <utility>

#include "detect/file_read.h"
#include "platform/platform.h"

namespace {

platform::EditorServices* Services = nullptr;
ExistenceTest Existence;

}  // namespace

platform::EditorServices& EditorSystem() {
  return Services != nullptr ? *Services : platform::SystemEditorServices();
}

bool EditorFileExists(const std::u16string& path) {
  if (path.empty()) return false;
  return Existence ? Existence(path) : IsExistingFile(path);
}

bool EditorProgramExists(const std::u16string& path) {
  if (platform::kShellIsXdgOpen && !Existence) return false;
  return EditorFileExists(path);
}

platform::EditorServices* UseEditorServices(platform::EditorServices* services) {
  platform::EditorServices* previous = Services;
  Services = services;
  return previous;
}

ExistenceTest UseExistenceTest(ExistenceTest test) {
  ExistenceTest previous = std::move(Existence);
  Existence = std::move(test);
  return previous;
}
