#include "app/options.h"

#include "LxKonsole/konsole.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "platform/platform.h"

bool ParseOptions() {
  RunSettings.FormatFilter = TCharsetKinds::All();
  RunSettings.InputMasks = u"*.txt";
  RunSettings.LogFileName = ReplaceExtension(platform::ProgramPath(), u".log");
  return true;
}

void ShowSettings() {
  ConsoleWriteLn(FormatText(u"Indatei: \"%s\"", {RunSettings.InputMasks}));
  ConsoleWrite(u"Logdatei: ");
  ConsoleWriteLn(u"\"" + RunSettings.LogFileName + u"\"");
  ConsoleWrite(u"Finde Formate: ");
  std::u16string names;
  for (int kind = ckText; kind < kCharsetKindCount; ++kind) {
    if (!RunSettings.FormatFilter.Contains(static_cast<TCharsetKind>(kind))) continue;
    if (!names.empty()) names += u", ";
    names += KindNames[kind];
  }
  ConsoleWriteLn(names);
  ConsoleWriteLn(FormatText(u"Unterverzeichnisse: %s", {YesNoNames[RunSettings.Recurse]}));
  ConsoleWriteLn(u"");
}
