#include "app/options.h"

#include <optional>

#include "LxKonsole/konsole.h"
#include "LxParameter/command_line.h"
#include "LxParameter/parameter.h"
#include "app/check_mode.h"
#include "app/excludes.h"
#include "app/help.h"
#include "app/json_output.h"
#include "app/run_files.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "platform/file_identity.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr char16_t kSwitchChar = u'/';

// Where the switch character is also the path delimiter, a log path given
// with /E would be cut into switch items at every delimiter; there /E takes
// the rest of its argument instead, and so do /L and /J, whose values are
// paths too.
constexpr bool kLogPathTakesRestOfArgument = platform::kPathDelimiter == kSwitchChar;

TCharSet RestOfArgumentSwitches() {
  return kLogPathTakesRestOfArgument ? TCharSet{u'E', u'e', u'L', u'l', u'J', u'j'} : TCharSet();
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

std::u16string JoinMasks(const TParamClass& params, const char16_t* byDefault) {
  std::u16string masks;
  for (int i = 1; i <= params.DateienCount(); ++i) {
    masks += u" " + params.Dateien(i) + u" |";
  }
  if (!masks.empty() && masks.back() == u'|') masks.pop_back();
  masks = Trim(masks);
  return masks.empty() ? std::u16string(byDefault) : masks;
}

}  // namespace

bool ParseOptions() { return ParseOptions(CommandLineArguments()); }

namespace {

// The switches beyond the original ones are exactly their letter, or the
// letter, ":" and a value, so that neither a typo nor a fragment of a
// Windows path ("/Prüfen", "/Ifoo") turns into one. The value of "/X:" is
// everything after the colon.
bool IsNewSwitch(const std::u16string& item, char16_t letter) {
  return item.size() >= 2 && item[1] == letter && (item.size() == 2 || item[2] == u':');
}

std::u16string NewSwitchValue(const std::u16string& item) {
  return item.size() > 3 ? item.substr(3) : std::u16string();
}

// The help with a beep and the message that a value is not allowed.
void RefuseValue(const std::u16string& item) {
  ShowHelp(true);
  ConsoleWriteLn(FormatText(u"Der Wert \"%s\" ist für den Parameter \"%s\" nicht erlaubt!",
                            {NewSwitchValue(item), item.substr(0, 2)}));
}

// The value of /L or /J: a file name, or empty for the standard stream ("-"
// or no value).
std::u16string StandardStreamOr(const std::u16string& item) {
  const std::u16string value = NewSwitchValue(item);
  return value == u"-" ? std::u16string() : value;
}

// Set before the console starts, when the last /J names standard output
// (PrepareStandardStreams): by "-", by no value, or by a file that is the
// process's standard output (/dev/stdout, /proc/self/fd/1), which is then
// written as standard output is, the console going to standard error. Only
// then can the file still be compared with standard output.
bool JsonFileIsStandardOutput = false;

bool NamesStandardOutput(const std::u16string& path) {
  if (path.empty()) return true;
  const std::optional<platform::FileIdentity> file = platform::IdentifyFile(path);
  return file && file == platform::IdentifyStandardOutput();
}

// A command line that ends the run before any scan fails the check mode.
bool Refused() {
  RunSettings.Check.Failures |= kExitFailure;
  return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::u16string>& Arguments) {
  const TParamClass params =
      TParamClass::FromArguments(Arguments, TCharSet{kSwitchChar}, true, RestOfArgumentSwitches());

  // The check mode is known before any switch is acted on, so that a wrong
  // command line already ends with its exit status, wherever /P stands.
  for (int i = 1; i <= params.ParameterCount(); ++i) {
    const std::u16string item = params.Parameter(i);
    // "/P" alone or with a value, whatever the value.
    if (IsNewSwitch(item, u'P')) RunSettings.Check.On = true;
    // The help shown for a wrong command line must not wait on a list.
    if (IsNewSwitch(item, u'L')) {
      RunSettings.ListOn = true;
      RunSettings.ListFileName = StandardStreamOr(item);
    }
  }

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
    } else if (IsNewSwitch(item, u'P')) {
      const bool hasValue = item.size() > 2;
      if ((hasValue && NewSwitchValue(item).empty()) ||
          !AddAllowedKinds(NewSwitchValue(item), RunSettings.Check)) {
        RefuseValue(item);
        return Refused();
      }
    } else if (IsNewSwitch(item, u'I')) {
      if (!IsValidExclude(NewSwitchValue(item))) {
        RefuseValue(item);
        return Refused();
      }
      RunSettings.Excludes.push_back(NewSwitchValue(item));
    } else if (IsNewSwitch(item, u'L')) {
      // A later /L replaces an earlier one; "-" and no value mean standard
      // input.
      RunSettings.ListOn = true;
      RunSettings.ListFileName = StandardStreamOr(item);
    } else if (IsNewSwitch(item, u'J')) {
      RunSettings.JsonOn = true;
      RunSettings.JsonFileName = StandardStreamOr(item);
    } else if (IsNewSwitch(item, u'T')) {
      const std::u16string value = NewSwitchValue(item);
      const bool digits = !value.empty() && value.size() <= 2 &&
                          value.find_first_not_of(u"0123456789") == std::u16string::npos;
      const int count = digits ? std::stoi(std::string(value.begin(), value.end())) : 0;
      if (count < 1 || count > 64) {
        RefuseValue(item);
        return Refused();
      }
      RunSettings.Readers = count;
    } else {
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Der Parameter \"%s\" existiert nicht!", {item}));
      return Refused();
    }
  }

  if (RunSettings.ListOn && RunSettings.Recurse) {
    ShowHelp(true);
    ConsoleWriteLn(u"Die Parameter \"/L\" und \"/V\" passen nicht zusammen!");
    return Refused();
  }

  // Files that cannot be read are listed whatever the user selected.
  if (RunSettings.FormatFilter.Empty()) {
    RunSettings.FormatFilter = TCharsetKinds::All();
  } else {
    RunSettings.FormatFilter.Include(ckError);
  }
  // A list is checked whole unless masks are given.
  RunSettings.InputMasks = JoinMasks(params, RunSettings.ListOn ? u"*" : u"*.txt");
  // A script's run writes a log only where it names one: the program's
  // folder may not be writable, and nobody would look there.
  if (RunSettings.LogFileName.empty() && !RunSettings.Check.On) {
    RunSettings.LogFileName = platform::DefaultLogPath();
  }
  if (RunSettings.JsonOn && JsonFileIsStandardOutput) RunSettings.JsonFileName.clear();
  // No output may be written over another, nor over the list.
  if (!NamedFilesApart()) return Refused();
  return true;
}

void ShowSettings() {
  ConsoleWriteLn(FormatText(u"Indatei: \"%s\"", {RunSettings.InputMasks}));
  ConsoleWrite(u"Logdatei: ");
  if (RunSettings.LogFileName.empty()) {
    ConsoleWriteLn(u"keine");
  } else {
    ConsoleWriteLn(u"\"" + RunSettings.LogFileName + u"\"");
  }
  ConsoleWrite(u"Finde Formate: ");
  std::u16string names;
  for (int kind = ckText; kind < kCharsetKindCount; ++kind) {
    if (!RunSettings.FormatFilter.Contains(static_cast<TCharsetKind>(kind))) continue;
    if (!names.empty()) names += u", ";
    names += KindNames[kind];
  }
  ConsoleWriteLn(names);
  if (RunSettings.Check.On) {
    ConsoleWriteLn(FormatText(u"Erlaubt: %s", {AllowedNames(RunSettings.Check)}));
  }
  ConsoleWriteLn(FormatText(u"Unterverzeichnisse: %s", {YesNoNames[RunSettings.Recurse]}));
  if (!RunSettings.Excludes.empty()) {
    ConsoleWriteLn(FormatText(u"Ausnahmen: \"%s\"", {ExcludesText(RunSettings.Excludes)}));
  }
  if (RunSettings.ListOn) {
    ConsoleWriteLn(RunSettings.ListFileName.empty()
                       ? std::u16string(u"Liste: Standardeingabe")
                       : FormatText(u"Liste: \"%s\"", {RunSettings.ListFileName}));
  }
  ConsoleWriteLn(u"");
}

void PrepareStandardStreams() {
  const TParamClass params = TParamClass::FromArguments(
      CommandLineArguments(), TCharSet{kSwitchChar}, true, RestOfArgumentSwitches());
  bool jsonOut = false;
  bool listIn = false;
  for (int i = 1; i <= params.ParameterCount(); ++i) {
    const std::u16string item = params.Parameter(i);
    if (IsNewSwitch(item, u'J')) jsonOut = NamesStandardOutput(StandardStreamOr(item));
    if (IsNewSwitch(item, u'L')) listIn = StandardStreamOr(item).empty();
  }
  JsonFileIsStandardOutput = jsonOut;
  if (jsonOut) {
    platform::DivertConsoleToStandardError();
    SendJsonToStandardOutput();
  }
  if (listIn) platform::KeepStandardInputAsData();
}
