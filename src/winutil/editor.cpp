#include "winutil/editor.h"

// Stand-in until the launcher lands: opens nothing.
bool OpenInEditor(const std::u16string&, bool) { return false; }
