#include "LxKonsole/konsole.h"

#include "common/ustring.h"
#include "platform/platform.h"

void ConsoleStartup() {}

void ConsoleWrite(const std::u16string& text) {
  platform::WriteStandardOutput(
      platform::EncodeText(text, platform::ConsoleOutputCodePage()));
}

void ConsoleWriteLn(const std::u16string& text) { ConsoleWrite(text + u"\r\n"); }

bool EscapePressed() { return false; }

void WriteBanner(const std::u16string& years, const std::u16string& version) {
  ConsoleWriteLn(FormatText(u"%s %s (%s)",
                            {FileNamePart(platform::ProgramPath()), version, u"dev"}));
  ConsoleWriteLn(u"zscheck, ein Zeichensatz-Prüfer. " + years);
  ConsoleWriteLn(u"    E-Mail: zscheck@example.org, Internet: https://example.org/zscheck");
}
