// Raising a window to the foreground.
//
// A console program running in the background is normally not allowed to
// take the foreground; ForceForegroundWindow gets round the system's
// foreground lock, first by sharing the input state of the window's thread
// with that of the current foreground window, and when that is not enough by
// lowering the system-wide foreground lock time-out for a moment.
//
// Error contract: reports nothing but its result. A failing call on the way
// goes unnoticed; an invalid window handle gives false after the same steps.
#pragma once

#include "platform/editor_services.h"

// Restores Window when it is minimised and makes it the foreground window.
// True when Window is the foreground window on return.
bool ForceForegroundWindow(platform::WindowHandle Window);
