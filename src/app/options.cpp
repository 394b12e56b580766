#include "app/options.h"

#include "LxKonsole/konsole.h"
#include "LxParameter/command_line.h"
#include "LxParameter/parameter.h"
#include "app/check_mode.h"
#include "app/excludes.h"
#include "app/help.h"
#include "app/json_output.h"
#include "app/kind_letters.h"
#include "app/run_files.h"
#include "app/run_settings.h"
#include "app/run_status.h"
#include "app/switches.h"
#include "common/ustring.h"
#include "platform/file_identity.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr char16_t kSwitchChar = u'/';

// Where the switch character is also the path delimiter, a log path given
// with /E would be cut into switch items at every delimiter; there /E takes
// the rest of its argument instead, and so does every added switch whose
// value is a path.
constexpr bool kLogPathTakesRestOfArgument = platform::kPathDelimiter == kSwitchChar;

TCharSet RestOfArgumentSwitches() {
  if (!kLogPathTakesRestOfArgument) return TCharSet();
  TCharSet letters{u'E', u'e'};
  for (const TAddedSwitch* row = AddedSwitchesBegin(); row != AddedSwitchesEnd(); ++row) {
    if (!TakesPath(*row)) continue;
    letters.Include(row->letter);
    letters.Include(static_cast<char16_t>(row->letter + (u'a' - u'A')));
  }
  return letters;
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
    // No message: an unknown letter simply selects nothing.
    if (const auto kind = KindOfLetter(letter)) RunSettings.FormatFilter.Include(*kind);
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

namespace {

// The arguments as the program takes them: cut by its own rules, unless one
// of them, as the system splits them, is "/D": the files after it must reach
// the program exactly as the caller gave them.
std::vector<std::u16string> ProgramArguments() {
  std::vector<std::u16string> system = platform::SystemArguments();
  if (FileArgumentsStart(system) < system.size()) return system;
  return CommandLineArguments();
}

// The switch items of the arguments before "/D".
TParamClass SwitchItems(const std::vector<std::u16string>& arguments) {
  const std::vector<std::u16string> before(
      arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(FileArgumentsStart(arguments)));
  return TParamClass::FromArguments(before, TCharSet{kSwitchChar}, true, RestOfArgumentSwitches());
}

}  // namespace

bool ParseOptions() { return ParseOptions(ProgramArguments()); }

namespace {

// The help with a beep and the message that a value is not allowed.
void RefuseValue(const std::u16string& item) {
  ShowHelp(true);
  ConsoleWriteLn(FormatText(u"Der Wert \"%s\" ist für den Parameter \"%s\" nicht erlaubt!",
                            {AddedSwitchValue(item), std::u16string_view(item).substr(0, 2)}));
}

// The values of the output switches (/J, /R) that name the process's
// standard output by its identity (/dev/stdout, /proc/self/fd/1), found
// before the console starts (PrepareStandardStreams): only then can they
// still be compared with standard output. They are written as standard
// output is, the console going to standard error.
std::vector<std::u16string> StandardOutputPaths;

bool NamesStandardOutput(const std::u16string& path) {
  const std::optional<platform::FileIdentity> file = platform::IdentifyFile(path);
  return file && file == platform::IdentifyStandardOutput();
}

// An output's file that is standard output becomes "-".
void TakeStandardOutputPath(std::u16string& path) {
  for (const std::u16string& known : StandardOutputPaths) {
    if (path == known) path.clear();
  }
}

// A command line that ends the run before any scan fails the check mode.
bool Refused() {
  RunStatus.RecordFailure();
  return false;
}

// The help with a beep and the message that a switch given lacks its
// partner, or that two switches given do not go together; false when every
// switch has what it needs.
bool RefusedCombination(const std::u16string& given) {
  for (const TAddedSwitch* row = AddedSwitchesBegin(); row != AddedSwitchesEnd(); ++row) {
    if (given.find(row->letter) == std::u16string::npos) continue;
    for (char16_t partner : row->needs) {
      if (given.find(partner) != std::u16string::npos) continue;
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Der Parameter \"/%s\" braucht \"/%s\"!",
                                {std::u16string(1, row->letter), std::u16string(1, partner)}));
      return true;
    }
    for (char16_t other : row->excludes) {
      if (given.find(other) == std::u16string::npos) continue;
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Die Parameter \"/%s\" und \"/%s\" passen nicht zusammen!",
                                {std::u16string(1, row->letter), std::u16string(1, other)}));
      return true;
    }
  }
  return false;
}

// The help with a beep and the message that two outputs cannot be had at
// once: the same report twice, or two outputs to standard output, which
// would mix. False when there are none such.
bool RefusedOutputs() {
  std::vector<std::u16string> toStandardOutput;
  if (RunSettings.JsonOn && RunSettings.JsonFileName.empty()) toStandardOutput.push_back(u"/J");
  const std::vector<TReportRequest>& reports = RunSettings.Reports;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const std::u16string item = u"/R:" + reports[i].format;
    for (std::size_t j = 0; j < i; ++j) {
      if (reports[j].format != reports[i].format) continue;
      toStandardOutput = {item, item};
      break;
    }
    if (toStandardOutput.size() < 2 && reports[i].fileName.empty()) toStandardOutput.push_back(item);
    if (toStandardOutput.size() >= 2) {
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Die Parameter \"%s\" und \"%s\" passen nicht zusammen!",
                                {toStandardOutput[0], toStandardOutput[1]}));
      return true;
    }
  }
  return false;
}

// The help with a beep and the message that the conversion's target is one
// the check mode does not allow (/P:8 /K:b); false when it is allowed.
bool RefusedConversionTarget() {
  const TConversion& conversion = RunSettings.Convert;
  if (!conversion.On || !RunSettings.Check.On ||
      ConversionTargetAllowed(RunSettings.Check, conversion.WithMark)) {
    return false;
  }
  ShowHelp(true);
  ConsoleWriteLn(FormatText(u"Die Parameter \"%s\" und \"%s\" passen nicht zusammen!",
                            {u"/P", conversion.WithMark ? u"/K:b" : u"/K:8"}));
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::u16string>& Arguments) {
  const std::size_t filesStart = FileArgumentsStart(Arguments);
  const TParamClass params = SwitchItems(Arguments);

  // The early switches act before the others, wherever they stand.
  for (int i = 1; i <= params.ParameterCount(); ++i) {
    const std::u16string item = params.Parameter(i);
    const TAddedSwitch* row = FindAddedSwitch(item);
    if (row != nullptr && row->announce != nullptr) row->announce(AddedSwitchValue(item));
  }

  // The letters of the switches given, for the combinations refused.
  std::u16string given;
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
      given += u'V';
    } else if (const TAddedSwitch* row = FindAddedSwitch(item);
               row != nullptr && row->form != TValueForm::kArguments) {
      if (!ApplyAddedSwitch(*row, item)) {
        RefuseValue(item);
        return Refused();
      }
      given += row->letter;
    } else {
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Der Parameter \"%s\" existiert nicht!", {item}));
      return Refused();
    }
  }
  // "/D" as an argument of its own: the files follow. Glued to a mask or
  // with a value it is no switch at all (above).
  if (filesStart < Arguments.size()) {
    ApplyAddedSwitch(*FindAddedSwitch(u"/D"), u"/D");
    given += u'D';
    RunSettings.FileArguments.assign(
        Arguments.begin() + static_cast<std::ptrdiff_t>(filesStart) + 1, Arguments.end());
  }
  if (RunSettings.JsonOn) TakeStandardOutputPath(RunSettings.JsonFileName);
  for (TReportRequest& report : RunSettings.Reports) TakeStandardOutputPath(report.fileName);
  if (RefusedCombination(given) || RefusedOutputs() || RefusedConversionTarget()) return Refused();

  // Files that cannot be read are listed whatever the user selected.
  if (RunSettings.FormatFilter.Empty()) {
    RunSettings.FormatFilter = TCharsetKinds::All();
  } else {
    RunSettings.FormatFilter.Include(ckError);
  }
  // A list is checked whole unless masks are given.
  RunSettings.InputMasks = JoinMasks(params, FilesFromEntries() ? u"*" : u"*.txt");
  // A script's run writes a log only where it names one: the program's
  // folder may not be writable, and nobody would look there.
  if (RunSettings.LogFileName.empty() && !RunSettings.Check.On) {
    RunSettings.LogFileName = platform::DefaultLogPath();
  }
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
  if (RunSettings.FilesOn) ConsoleWriteLn(u"Liste: Befehlszeile");
  if (RunSettings.Convert.On) ShowConversionSettings(RunSettings.Convert);
  ConsoleWriteLn(u"");
}

void PrepareStandardStreams() {
  const TParamClass params = SwitchItems(ProgramArguments());
  // The last path switch of each letter decides, as it does for the run;
  // every report (/R) counts, as each adds one.
  std::u16string outputs, inputs;
  bool quiet = false, check = false;
  for (int i = 1; i <= params.ParameterCount(); ++i) {
    const std::u16string item = params.Parameter(i);
    const TAddedSwitch* row = FindAddedSwitch(item);
    if (row == nullptr) continue;
    if (item == u"/Q") quiet = true;
    if (row->letter == u'P') check = true;
    // A value that is not allowed ends the run with the help, which stays
    // on standard output.
    if (row->stream == TStream::kNone || !IsAllowedValue(*row, item)) continue;
    std::u16string& letters = row->stream == TStream::kOutput ? outputs : inputs;
    const std::size_t at = letters.find(row->letter);
    if (at != std::u16string::npos && row->form != TValueForm::kFormatAndPath) letters.erase(at, 1);
    bool standard = NamesStandardStream(*row, item);
    if (!standard && row->stream == TStream::kOutput) {
      const std::u16string path(AddedSwitchPath(*row, item));
      if (NamesStandardOutput(path)) {
        StandardOutputPaths.push_back(path);
        standard = true;
      }
    }
    if (standard) letters += row->letter;
  }
  // A quiet run writes no banner either, which comes before the switches
  // are read.
  RunSettings.Quiet = quiet && check;
  if (!outputs.empty()) platform::DivertConsoleToStandardError();
  if (outputs.find(u'J') != std::u16string::npos) SendJsonToStandardOutput();
  if (!inputs.empty()) platform::KeepStandardInputAsData();
}
