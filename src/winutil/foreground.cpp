#include "winutil/foreground.h"

#include "winutil/editor_system.h"

namespace {

// The systems that have a foreground lock: the NT family from version 5
// (Windows 2000) and the older family from Windows 98 (4.10) on.
bool HasForegroundLock(const platform::OsVersion& v) {
  if (v.platformId == platform::kPlatformNt) return v.major > 4;
  if (v.platformId == platform::kPlatformWindows9x) {
    return v.major > 4 || (v.major == 4 && v.minor > 0);
  }
  return false;
}

void BringToFront(platform::EditorServices& os, platform::WindowHandle window) {
  os.BringWindowToTop(window);
  os.SetForegroundWindow(window);
}

}  // namespace

bool ForceForegroundWindow(platform::WindowHandle Window) {
  platform::EditorServices& os = EditorSystem();
  if (os.IsIconic(Window)) os.ShowWindow(Window, platform::kShowRestore);
  if (os.ForegroundWindow() == Window) return true;

  if (HasForegroundLock(os.Version())) {
    // A thread that shares the input state of the foreground window's thread
    // may hand the foreground on; this leaves the system setting alone.
    const std::uint32_t foregroundThread = os.WindowThread(os.ForegroundWindow());
    const std::uint32_t windowThread = os.WindowThread(Window);
    bool done = false;
    if (os.AttachThreadInput(windowThread, foregroundThread, true)) {
      BringToFront(os, Window);
      os.AttachThreadInput(windowThread, foregroundThread, false);
      done = os.ForegroundWindow() == Window;
    }
    if (!done) {
      // With a time-out of 0 the lock lets any process take the foreground.
      // Other programs see the lowered value until it is set back below.
      const std::uint32_t timeout = os.ForegroundLockTimeout();
      os.SetForegroundLockTimeout(0);
      BringToFront(os, Window);
      os.SetForegroundLockTimeout(timeout);
    }
  } else {
    BringToFront(os, Window);
  }
  return os.ForegroundWindow() == Window;
}
