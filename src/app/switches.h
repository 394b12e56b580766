// The switches added to the original ones, one row each: how its value is
// taken, whether it acts before the others, what it goes with, its lines in
// the help, and what it does. The parse of these switches, the help block
// "Zusätzliche Parameter:" and the check that the README and the manual
// page name each of them come from this one table; adding a switch is a row,
// its code and its documentation.
//
// Every added switch is exactly "/" and its letter, or that, ":" and a
// value, so that neither a typo nor a fragment of a Windows path ("/Prüfen",
// "/Ifoo") turns into one. The original switches (/E, /F, /V, /?, /H) keep
// their own, looser rules in ParseOptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a switch takes its value: the text after "/X:".
enum class TValueForm : std::uint8_t {
  kNone,     // no value: "/X" alone
  kLetters,  // letters of a set; none at all mean the default, "/X:" alone is refused
  kName,     // a name, never empty
  kNumber,   // decimal digits, from `least` to `most`
  kPath,     // a file; none, "" or "-" for the standard stream. Where "/" is
             // also the path delimiter (POSIX) it takes the rest of its
             // argument, so that "/J:out/r.json" names that file
  kFormatAndPath,  // a name of `letters`' list, then optionally ":" and a
                   // file as kPath has it ("sarif:out/r.sarif")
  kArguments,  // no value; a switch only as an argument of its own, and every
               // argument after it is a file, taken as it stands
  kChoice,     // one name of `letters`' list, in either case
};

// Which standard stream a path switch stands for when it names none.
enum class TStream : std::uint8_t { kNone, kInput, kOutput };

struct TAddedSwitch {
  char16_t letter;  // upper case, as the parameter module delivers it
  TValueForm form;
  // "/X" without a value is refused (a name or a number must be given).
  bool valueRequired = false;
  // kLetters: the letters allowed (either case); kFormatAndPath and kChoice:
  // the names allowed, separated by blanks; kNumber: the range.
  std::u16string_view letters;
  int least = 0, most = 0;
  TStream stream = TStream::kNone;
  // Known before any switch acts, wherever it stands: the check mode must
  // be known when a wrong command line is refused, and a list on standard
  // input before the help could wait for a key.
  bool early = false;
  // The letters of switches it cannot go with (original ones too).
  std::u16string_view excludes;
  // The letters of switches it needs beside it.
  std::u16string_view needs;
  // Its text in the help block, lines separated by "\n" (each within 79
  // columns with the 15 columns before it).
  std::u16string_view help;
  // Takes the value, checked by its form (and with "-" already turned into
  // an empty name for the standard stream); false refuses the value.
  bool (*apply)(std::u16string_view value, bool given);
  // What an early switch does before the others act; null for the rest.
  void (*announce)(std::u16string_view value) = nullptr;
};

// The rows, in the order of the help.
const TAddedSwitch* AddedSwitchesBegin();
const TAddedSwitch* AddedSwitchesEnd();

// The row of a switch item ("/P:8b" after the parameter module), or null
// when the item is no added switch.
const TAddedSwitch* FindAddedSwitch(std::u16string_view item);

// The value of an added switch item: everything after "/X:".
std::u16string_view AddedSwitchValue(std::u16string_view item);

// True when the value of `item` is one the row's form allows.
bool IsAllowedValue(const TAddedSwitch& row, std::u16string_view item);

// Checks the value of `item` by the row's form and applies it; false for a
// value that is not allowed.
bool ApplyAddedSwitch(const TAddedSwitch& row, std::u16string_view item);

// The file a path switch's item names, "" for none ("-" counts as none).
std::u16string_view AddedSwitchPath(const TAddedSwitch& row, std::u16string_view item);

// True when a path switch's item names its standard stream.
bool NamesStandardStream(const TAddedSwitch& row, std::u16string_view item);

// True for a row whose value is a path that takes the rest of its argument
// where "/" delimits paths.
bool TakesPath(const TAddedSwitch& row);

// The argument that ends the switches: every argument after the first one
// that is exactly "/D" (either case) is a file. Its position in `arguments`,
// or their count when there is none.
std::size_t FileArgumentsStart(const std::vector<std::u16string>& arguments);

// The help block of one row: "/P          =  ..." and its further lines,
// joined by CR LF.
std::u16string AddedSwitchHelp(const TAddedSwitch& row);
