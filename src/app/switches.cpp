/*
 * Looks up, checks, applies and describes switches from one table, a row per switch.
 * FindAddedSwitch picks the row for an item such as "/P:8b"; ApplyAddedSwitch checks the value by
 * the row's form and then calls the row's apply function, which stores the result in the shared
 * RunSettings. Apply functions rely on that check, so one called directly needs a value that
 * IsAllowedValue accepts. Two rows also have an announce function, which sets its part of
 * RunSettings without checking the value.
 */
#include "app/switches.h"

#include <iterator>

#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/excludes.h"
#include "app/run_settings.h"

namespace {

// The value of a path switch: "-" and nothing both mean the standard
// stream, which the settings keep as an empty name.
std::u16string PathValue(std::u16string_view value) {
  return value == u"-" ? std::u16string() : std::u16string(value);
}

// Checks nothing itself: IsAllowedValue lets through one or two digits only, so the sum cannot
// overflow. "64" gives 6, then 6 * 10 + 4 = 64.
int NumberValue(std::u16string_view digits) {
  int n = 0;
  for (char16_t c : digits) n = n * 10 + (c - u'0');
  return n;
}

void AnnounceCheckMode(std::u16string_view) { RunSettings.Check.On = true; }

// The On flag comes from AnnounceCheckMode; here only the letters are handed on, and a false from
// AddAllowedKinds refuses the switch.
bool ApplyCheckMode(std::u16string_view value, bool) {
  return AddAllowedKinds(value, RunSettings.Check);
}

bool ApplyExclude(std::u16string_view value, bool) {
  // The form check accepts any name that is not empty, so an unusable one is refused here, before
  // the list changes.
  if (!IsValidExclude(std::u16string(value))) return false;
  RunSettings.Excludes.emplace_back(value);
  return true;
}

// A later /L replaces an earlier one.
void AnnounceList(std::u16string_view value) {
  RunSettings.ListOn = true;
  RunSettings.ListFileName = PathValue(value);
}

// Repeats the announcement's assignments, so running both for one item leaves the same state.
bool ApplyList(std::u16string_view value, bool) {
  AnnounceList(value);
  return true;
}

bool ApplyJson(std::u16string_view value, bool) {
  // The flag is needed beside the name, because an empty name means standard output and not that
  // /J is missing.
  RunSettings.JsonOn = true;
  RunSettings.JsonFileName = PathValue(value);
  return true;
}

bool ApplyReaders(std::u16string_view value, bool) {
  RunSettings.Readers = NumberValue(value);
  return true;
}

bool ApplyQuiet(std::u16string_view, bool) {
  RunSettings.Quiet = true;
  return true;
}

// The files themselves come from the arguments after it (ParseOptions).
bool ApplyFiles(std::u16string_view, bool) {
  RunSettings.FilesOn = true;
  return true;
}

bool ApplyReport(std::u16string_view value, bool) {
  // Only the first colon separates, so the path may hold more: "sarif:C:\r.txt" gives "sarif" and
  // "C:\r.txt". Without a colon the whole value is the format.
  const std::size_t colon = value.find(u':');
  const std::u16string_view format = value.substr(0, colon);
  const std::u16string_view path =
      colon == std::u16string_view::npos ? std::u16string_view() : value.substr(colon + 1);
  TReportRequest request;
  // IsOneOf accepts "SARIF" as well, so the name is stored in lower case to have one spelling.
  for (char16_t c : format) request.format += c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
  // ApplyAddedSwitch turns "-" into an empty name only for kPath rows; the path inside this value
  // still needs it.
  request.fileName = PathValue(path);
  RunSettings.Reports.push_back(std::move(request));
  return true;
}

bool ApplyConvert(std::u16string_view value, bool) {
  RunSettings.Convert.On = true;
  // "/K" and "/K:8" both end up without the mark, and a later one clears what an earlier "/K:b"
  // set.
  RunSettings.Convert.WithMark = value == u"b" || value == u"B";
  return true;
}

bool ApplyWrite(std::u16string_view, bool) {
  RunSettings.Convert.Write = true;
  return true;
}

// A later /C replaces an earlier one of its kind: a code page (or auto) for
// 8-bit text, a byte order for UTF-16 without a mark.
bool ApplySource(std::u16string_view value, bool) {
  std::u16string name;
  for (char16_t c : value) name += c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
  TConversion& conversion = RunSettings.Convert;
  if (name == u"utf-16le") {
    conversion.Utf16Order = TTextForm::kUtf16Le;
  } else if (name == u"utf-16be") {
    conversion.Utf16Order = TTextForm::kUtf16Be;
  } else {
    // Both fields are set each time, so a later code page switches an earlier auto off. The UTF-16
    // branches leave them alone, which lets "/C:ibm850" and "/C:utf-16le" stand side by side.
    conversion.CodePageAuto = name == u"auto";
    conversion.CodePage = CodePageByName(name);
  }
  return true;
}

// Columns: letter, value form, value required, letters or names, range,
// standard stream, early, excludes, needs, help, apply, announce.
const TAddedSwitch kRows[] = {
    {u'P', TValueForm::kLetters, false, u"tur8bxs", 0, 0, TStream::kNone, true, u"", u"",
     u"Prüfmodus für Skripte: keine Frage, Logdatei nur mit /E.\n"
     u"Exitcode (addiert): 1=Verstöße, 2=Fehler, 4=Aufruf oder Ausgabe\n"
     u"falsch oder nichts geprüft. Erlaubte Formate wie bei /F\n"
     u"(Standard=8b; 8 erlaubt auch ASCII); x=Binärdateien übergehen,\n"
     u"s=verdächtige Zeichen sind Verstöße.",
     ApplyCheckMode, AnnounceCheckMode},
    {u'I', TValueForm::kName, true, u"", 0, 0, TStream::kNone, false, u"", u"",
     u"Übergeht Dateien und Verzeichnisse mit diesem Namen (mehrfach).", ApplyExclude},
    {u'L', TValueForm::kPath, false, u"", 0, 0, TStream::kInput, true, u"V", u"",
     u"Prüft die Dateien aus einer Liste (Zeilen oder NUL-getrennt)\n"
     u"statt der Verzeichnisse; ohne Datei von der Standardeingabe.",
     ApplyList, AnnounceList},
    {u'J', TValueForm::kPath, false, u"", 0, 0, TStream::kOutput, false, u"", u"",
     u"Schreibt die Ergebnisse als JSON Lines (UTF-8) in eine Datei,\n"
     u"ohne Datei auf die Standardausgabe.",
     ApplyJson},
    {u'T', TValueForm::kNumber, true, u"", 1, 64, TStream::kNone, false, u"", u"",
     u"Anzahl gleichzeitig gelesener Dateien, 1 bis 64.", ApplyReaders},
    {u'R', TValueForm::kFormatAndPath, true, u"github sarif gnu gitlab", 0, 0, TStream::kOutput,
     false, u"", u"",
     u"Bericht für CI im Format github, sarif, gnu oder gitlab; mit\n"
     u":Datei in eine Datei, sonst auf die Standardausgabe (mehrfach).",
     ApplyReport},
    {u'Q', TValueForm::kNone, false, u"", 0, 0, TStream::kNone, false, u"", u"P",
     u"Still (mit /P): nur Verstöße und Fehler, sonst keine Ausgabe.", ApplyQuiet},
    {u'D', TValueForm::kArguments, false, u"", 0, 0, TStream::kNone, false, u"LV", u"",
     u"Alle folgenden Argumente sind Dateien, genau wie angegeben\n"
     u"(für Commit-Hooks); /D steht als eigenes Argument zuletzt.",
     ApplyFiles},
    {u'K', TValueForm::kChoice, false, u"8 b", 0, 0, TStream::kNone, false, u"", u"",
     u"Konvertiert nach UTF-8, 8=ohne BOM (Standard), b=mit BOM: mit /P\n"
     u"die Verstöße, sonst alles außer UTF-8 und ASCII. Ohne /W wird\n"
     u"nur gezeigt, was konvertiert würde.",
     ApplyConvert},
    {u'W', TValueForm::kNone, false, u"", 0, 0, TStream::kNone, false, u"", u"K",
     u"Schreibt die Konvertierung (/K) in die Dateien.", ApplyWrite},
    {u'C', TValueForm::kChoice, true,
     u"auto utf-16le utf-16be windows-1252 iso-8859-15 ibm850 ibm437 macintosh windows-1250 "
     u"iso-8859-2 windows-1251 koi8-r ibm866",
     0, 0, TStream::kNone, false, u"", u"K",
     u"Quelle für /K: Codepage für 8-Bit-Text (windows-1252, ibm850,\n"
     u"iso-8859-15, ibm437, macintosh, windows-1250, iso-8859-2,\n"
     u"windows-1251, koi8-r, ibm866), auto=erkannte Codepage;\n"
     u"utf-16le oder utf-16be für UTF-16 ohne BOM.",
     ApplySource},
};

bool IsDigits(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// Only the value is folded to lower case, so the row's letters must be lower case. An empty value
// and repeated letters pass.
bool LettersOf(std::u16string_view allowed, std::u16string_view value) {
  for (char16_t c : value) {
    const char16_t lower = c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
    if (allowed.find(lower) == std::u16string_view::npos) return false;
  }
  return true;
}

}  // namespace

const TAddedSwitch* AddedSwitchesBegin() { return std::begin(kRows); }
const TAddedSwitch* AddedSwitchesEnd() { return std::end(kRows); }

const TAddedSwitch* FindAddedSwitch(std::u16string_view item) {
  // "/P" and "/P:8b" pass, "/Prüfen" fails at its third character. The letter is compared as it
  // stands, so "/p" finds no row.
  if (item.size() < 2 || item[0] != u'/' || (item.size() > 2 && item[2] != u':')) return nullptr;
  for (const TAddedSwitch& row : kRows) {
    if (row.letter == item[1]) return &row;
  }
  return nullptr;
}

// "/P" and "/P:" both give an empty value; callers that must tell them apart test the item's size.
// The view points into the item's text and must not outlive it.
std::u16string_view AddedSwitchValue(std::u16string_view item) {
  return item.size() > 3 ? item.substr(3) : std::u16string_view();
}

namespace {

// True when `name` is one of the blank-separated names of `names`, in
// either case.
bool IsOneOf(std::u16string_view names, std::u16string_view name) {
  while (!names.empty()) {
    const std::size_t blank = names.find(u' ');
    const std::u16string_view one = names.substr(0, blank);
    if (one.size() == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < one.size() && same; ++i) {
        const char16_t c = name[i];
        // Only `name` is folded, so the names in the table must be lower case.
        same = (c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) == one[i];
      }
      if (same) return true;
    }
    names = blank == std::u16string_view::npos ? std::u16string_view() : names.substr(blank + 1);
  }
  return false;
}

}  // namespace

bool IsAllowedValue(const TAddedSwitch& row, std::u16string_view item) {
  const bool given = item.size() > 2;
  const std::u16string_view value = AddedSwitchValue(item);
  if (row.valueRequired && value.empty()) return false;
  switch (row.form) {
    case TValueForm::kNone:
    case TValueForm::kArguments:
      // A colon alone counts as a value, so "/Q:" is refused.
      return !given;
    case TValueForm::kFormatAndPath:
      // Only the format is checked; "sarif:" with nothing after it is allowed and means standard
      // output.
      return IsOneOf(row.letters, value.substr(0, value.find(u':')));
    case TValueForm::kChoice:
      // "/K" alone passes, but "/K:" fails because an empty name matches none in the list.
      return !given || IsOneOf(row.letters, value);
    case TValueForm::kLetters:
      // "/P:" names no letter, which is not the same as no value.
      return !(given && value.empty()) && LettersOf(row.letters, value);
    case TValueForm::kName:
    case TValueForm::kPath:
      return true;
    case TValueForm::kNumber: {
      // Two digits at most: "064" is no way to write 64.
      if (!IsDigits(value) || value.size() > 2) return false;
      const int n = NumberValue(value);
      return n >= row.least && n <= row.most;
    }
  }
  // Every present form returns above; one added without a case would have all its values refused.
  return false;
}

bool ApplyAddedSwitch(const TAddedSwitch& row, std::u16string_view item) {
  if (!IsAllowedValue(row, item)) return false;
  const bool given = item.size() > 2;
  const std::u16string_view value = AddedSwitchValue(item);
  // The string passed is a temporary that ends with this statement, so an apply function must copy
  // what it keeps.
  return row.apply(row.form == TValueForm::kPath ? PathValue(value) : std::u16string(value), given);
}

std::u16string_view AddedSwitchPath(const TAddedSwitch& row, std::u16string_view item) {
  std::u16string_view value = AddedSwitchValue(item);
  if (row.form == TValueForm::kFormatAndPath) {
    const std::size_t colon = value.find(u':');
    value = colon == std::u16string_view::npos ? std::u16string_view() : value.substr(colon + 1);
  } else if (row.form != TValueForm::kPath) {
    // Empty here means that the row takes no path, not a standard stream, which is why
    // NamesStandardStream asks TakesPath too.
    return std::u16string_view();
  }
  return value == u"-" ? std::u16string_view() : value;
}

bool NamesStandardStream(const TAddedSwitch& row, std::u16string_view item) {
  return TakesPath(row) && AddedSwitchPath(row, item).empty();
}

bool TakesPath(const TAddedSwitch& row) {
  return row.form == TValueForm::kPath || row.form == TValueForm::kFormatAndPath;
}

std::size_t FileArgumentsStart(const std::vector<std::u16string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The whole argument must match, in both cases since FindAddedSwitch's upper-case rule is not
    // applied here. {"/Q", "/D", "a.txt"} gives 1, the place of "/D" itself; the files begin one
    // later.
    if (arguments[i] == u"/D" || arguments[i] == u"/d") return i;
  }
  return arguments.size();
}

std::u16string AddedSwitchHelp(const TAddedSwitch& row) {
  // The "=" stands in column 13 and the text begins in column 16, further
  // lines too, as in the nineteen lines above the block.
  std::u16string text = u"/";
  text += row.letter;
  // Slash and letter fill columns 1 and 2, ten blanks reach column 12.
  text += u"          =  ";
  for (char16_t c : row.help) {
    if (c == u'\n') {
      text += u"\r\n               ";
    } else {
      text += c;
    }
  }
  return text;
}
