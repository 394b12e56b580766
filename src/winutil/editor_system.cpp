#include "winutil/editor_system.h"

#include <utility>

#include "platform/editor_services.h"
#include "platform/files.h"

namespace {

// Not owned: an installed object must outlive its stay here.
platform::EditorServices* Services = nullptr;
ExistenceTest Existence;

}  // namespace

platform::EditorServices& EditorSystem() {
  return Services != nullptr ? *Services : platform::SystemEditorServices();
}

bool EditorFileExists(const std::u16string& path) {
  if (path.empty()) return false;
  return Existence ? Existence(path) : platform::IsExistingFile(path);
}

bool EditorProgramExists(const std::u16string& path) {
  if (platform::ShellIsXdgOpen() && !Existence) return false;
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
