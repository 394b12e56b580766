#include "app/options.h"

#include "LxKonsole/konsole.h"
#include "LxParameter/command_line.h"
#include "LxParameter/parameter.h"
#include "app/help.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr char16_t kSwitchChar = u'/';

// Where the switch character is also the path delimiter, a log path given
// with /E would be cut into switch items at every delimiter; there /E takes
// the rest of its argument instead.
constexpr bool kLogPathTakesRestOfArgument = platform::kPathDelimiter == kSwitchChar;

TCharSet RestOfArgumentSwitches() {
  return kLogPathTakesRestOfArgument ? TCharSet{u'E', u'e'} : TCharSet();
}

bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The text after a two-character switch, without one leading ":".
std::u16string SwitchValue(std::u16string value) {
  if (!value.empty() && value.front() == u':') value.erase(0, 1);
  return value;
}

// The extension rule is that of the platform's paths, so that on POSIX
// "../out/r" counts as having none.
std::u16string LogNameFromSwitch(const std::u16string& item) {
  std::u16string name = SwitchValue(item.substr(2));
  if (!name.empty() && platform::ExtensionPosition(name) == std::u16string::npos) name += u".log";
  return name;
}

void AddFormatLetters(const std::u16string& item) {
  const std::u16string letters = SwitchValue(platform::UpperCase(item.substr(2)));
  for (char16_t letter : letters) {
    switch (letter) {
      case u'8': RunSettings.FormatFilter.Include(ckUtf8); break;
      case u'B': RunSettings.FormatFilter.Include(ckUtf8Bom); break;
      case u'R': RunSettings.FormatFilter.Include(ckRtf); break;
      case u'T': RunSettings.FormatFilter.Include(ckText); break;
      case u'U': RunSettings.FormatFilter.Include(ckUnicode); break;
      default: break;  // no message: an unknown letter simply selects nothing
    }
  }
}

std::u16string JoinMasks(const TParamClass& params) {
  std::u16string masks;
  for (int i = 1; i <= params.DateienCount(); ++i) {
    masks += u" " + params.Dateien(i) + u" |";
  }
  if (!masks.empty() && masks.back() == u'|') masks.pop_back();
  masks = Trim(masks);
  return masks.empty() ? std::u16string(u"*.txt") : masks;
}

}  // namespace

bool ParseOptions() { return ParseOptions(CommandLineArguments()); }

bool ParseOptions(const std::vector<std::u16string>& Arguments) {
  const TParamClass params =
      TParamClass::FromArguments(Arguments, TCharSet{kSwitchChar}, true, RestOfArgumentSwitches());

  // The letter after "/" arrives upper-cased, so these exact comparisons
  // take the switch letters in either case.
  for (int i = 1; i <= params.ParameterCount(); ++i) {
    const std::u16string item = params.Parameter(i);
    if (item == u"/?" || item == u"/H") {
      ShowHelp(false);
      return false;
    }
    if (StartsWith(item, u"/E")) {
      RunSettings.LogFileName = LogNameFromSwitch(item);
    } else if (StartsWith(item, u"/F")) {
      AddFormatLetters(item);
    } else if (item == u"/V") {
      RunSettings.Recurse = true;
    } else {
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Der Parameter \"%s\" existiert nicht!", {item}));
      return false;
    }
  }

  // Files that cannot be read are listed whatever the user selected.
  if (RunSettings.FormatFilter.Empty()) {
    RunSettings.FormatFilter = TCharsetKinds::All();
  } else {
    RunSettings.FormatFilter.Include(ckError);
  }
  RunSettings.InputMasks = JoinMasks(params);
  if (RunSettings.LogFileName.empty()) {
    RunSettings.LogFileName = platform::ReplaceExtension(platform::ProgramPath(), u".log");
  }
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
