/*
 * Turns the results of a run into JSON Lines: Report counts each file and appends a record for
 * those listed or converted, and Close, or Abandon after a failure, ends the output with the
 * summary. Records are built by appending to a string the caller owns, so that one buffer serves
 * file after file. Two flags outside the class link it to the end of the run: building a summary
 * sets SummaryWritten, and FinishJsonOutput writes one of its own only where standard output was
 * announced as JSON and that flag is still false.
 */
#include "app/json_output.h"

#include <charconv>

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/json_text.h"
#include "app/run_settings.h"
#include "app/run_status.h"
#include "common/exceptions.h"
#include "common/ustring.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/lossless_utf8.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// A surrogate is lone without its partner: D83D DE00 is a pair and passes, while D83D before 0041
// or at the end is lone, as is DE00 with no high half before it.
bool HasLoneSurrogate(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Steps over the low half too; the next round would otherwise take it for a lone one.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// Three bytes make 24 bits, cut into four digits of 6 bits: "Man" (4D 61 6E) gives 19, 22, 5, 46,
// which is "TWFu". The casts to unsigned char keep bytes from 80 up from spreading a sign bit over
// the other digits.
std::string Base64(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as a sum because size() - 2 would wrap round for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], kDigits[v & 63]};
  }
  // One or two bytes are left: the missing bits count as zero and "=" fills up to four digits, so
  // "M" gives "TQ==" and "Ma" gives "TWE=". With nothing left, neither branch runs.
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kDigits[v >> 18], kDigits[v >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {kDigits[v >> 18], kDigits[v >> 12 & 63], kDigits[v >> 6 & 63], '='};
  }
  return out;
}

void AppendJsonNumber(std::string& out, const std::optional<std::uint64_t>& value) {
  if (!value) {
    out += "null";
    return;
  }
  // The largest 64-bit value has 20 digits, so the buffer always suffices. to_chars writes no NUL;
  // the pointer it returns marks the end.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, *value).ptr);
}

// The kinds' names as JSON strings, made once.
const std::string& KindJson(TCharsetKind kind) {
  static const std::array<std::string, kCharsetKindCount> names = [] {
    std::array<std::string, kCharsetKindCount> made;
    for (int k = 0; k < kCharsetKindCount; ++k) {
      made[k] = JsonString(EncodeLosslessUtf8(KindNames[k]));
    }
    return made;
  }();
  return names[kind];
}

// The names carry their JSON quotes, so that callers append them as they are and null can stand
// bare.
const char* FormName(TUnicodeForm form) {
  switch (form) {
    case TUnicodeForm::kUtf16Le: return "\"utf-16le\"";
    case TUnicodeForm::kUtf16Be: return "\"utf-16be\"";
    case TUnicodeForm::kUtf32Le: return "\"utf-32le\"";
    case TUnicodeForm::kUtf32Be: return "\"utf-32be\"";
    case TUnicodeForm::kNone: break;
  }
  return "null";
}

// Text: how it is made, its form where it is UTF-16 or UTF-32 without a
// mark, or binary; Unicode: the form its mark names; UTF-8 of either kind:
// binary where it holds a NUL byte.
const char* DetailName(TCharsetKind kind, const TFileFacts& facts) {
  // Asked before IsBinary, so that Text with a known form is named by it even where both hold.
  if (kind == ckText && facts.form != TUnicodeForm::kNone) return FormName(facts.form);
  if (IsBinary(facts)) return "\"binary\"";
  if (kind == ckUnicode) return FormName(facts.form);
  switch (facts.text) {
    case TTextDetail::kEmpty: return "\"empty\"";
    case TTextDetail::kAscii: return "\"ascii\"";
    case TTextDetail::kEightBit: return "\"8bit\"";
    case TTextDetail::kNone: break;
  }
  return "null";
}

std::string JsonPlace(const std::optional<TTextPosition>& place) {
  if (!place) return "null";
  return "{\"offset\":" + std::to_string(place->offset) + ",\"line\":" +
         std::to_string(place->line) + ",\"column\":" + std::to_string(place->column) + "}";
}

// null, or the first place of each kind of suspicious character found.
std::string JsonSuspects(const TFileFacts& facts) {
  // Indexed like the suspects array, so the order must match; an entry left out would be a null
  // pointer.
  static const char* const kNames[kSuspectCount] = {"replacement", "c1", "double_encoded", "bidi"};
  std::string object;
  for (std::size_t k = 0; k < kSuspectCount; ++k) {
    if (!facts.Places().suspects[k]) continue;
    // The first place found opens the object and later ones follow a comma; a string still empty
    // at the end means none was found.
    object += object.empty() ? "{" : ",";
    object += std::string("\"") + kNames[k] + "\":" + JsonPlace(facts.Places().suspects[k]);
  }
  return object.empty() ? "null" : object + "}";
}

// Why a file is Fehler, where the reading could tell.
const char* FailureName(TReadFailure failure) {
  switch (failure) {
    case TReadFailure::kNotFound: return "\"not_found\"";
    case TReadFailure::kAccessDenied: return "\"access_denied\"";
    case TReadFailure::kReadFailed: return "\"read_failed\"";
    case TReadFailure::kNone: break;
  }
  return "null";
}

// FF FE begins the marks of both UTF-16LE and UTF-32LE, and the mark value is the same for both
// here; only the form tells when the longer one applies.
const char* MarkBytes(ByteOrderMark mark, TUnicodeForm form) {
  if (form == TUnicodeForm::kUtf32Le && mark == ByteOrderMark::kUtf16LittleEndian) {
    return "\"FF FE 00 00\"";
  }
  switch (mark) {
    case ByteOrderMark::kUtf8: return "\"EF BB BF\"";
    case ByteOrderMark::kUtf16LittleEndian: return "\"FF FE\"";
    case ByteOrderMark::kUtf16BigEndian: return "\"FE FF\"";
    case ByteOrderMark::kNone: break;
  }
  return "null";
}

std::string Utf8(const std::u16string& text) { return EncodeLosslessUtf8(text); }

// A name as JSON, null where there is none; the encodings in lower case
// ("windows-1252", "utf-16le", "utf-8-bom").
std::string JsonName(const std::u16string& name, bool lower) {
  if (name.empty()) return "null";
  std::string text = Utf8(name);
  if (lower) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 stay whole.
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return JsonString(text);
}

// Without a record all four fields still appear, as null, so that the records of a converting run
// have the same fields.
std::string ConversionFields(const TConversionRecord* conversion) {
  if (conversion == nullptr) return ",\"action\":null,\"from\":null,\"to\":null,\"reason\":null";
  // Indexed by the numeric value of the action, so the order must follow the enum's.
  static const char* const kActions[] = {"\"converted\"", "\"would_convert\"", "\"refused\""};
  std::string fields = ",\"action\":";
  fields += kActions[static_cast<int>(conversion->action)];
  fields += ",\"from\":" + JsonName(conversion->from, true);
  fields += ",\"to\":" + JsonName(conversion->to, true);
  fields += ",\"reason\":" + JsonName(conversion->reason, false);
  return fields;
}

// Standard output carries the JSON of this run, known before the command
// line is read whole; and whether its summary record is written.
bool ToStandardOutput = false;
// Set when the text is built, before it is written: a summary whose write fails is not tried again
// by FinishJsonOutput.
bool SummaryWritten = false;

// The summary record: the run's counts, the files per kind and the exit
// status as it stands.
std::string SummaryRecord(const std::array<std::int32_t, kCharsetKindCount>& byKind,
                          std::int32_t asciiText) {
  std::string record = "{\"type\":\"summary\"";
  record += ",\"checked\":" + std::to_string(RunSettings.FilesChecked);
  record += ",\"listed\":" + std::to_string(RunSettings.FilesListed);
  record += ",\"errors\":" + std::to_string(RunSettings.ErrorCount);
  record += ",\"counts\":{";
  for (int kind = 0; kind < kCharsetKindCount; ++kind) {
    if (kind > 0) record += ",";
    record += JsonString(Utf8(KindNames[kind])) + ":" + std::to_string(byKind[kind]);
  }
  record += "},\"ascii\":" + std::to_string(asciiText);
  record += ",\"passed_over\":" +
            std::to_string(RunSettings.PassedOverDirectories + RunSettings.PassedOverFiles);
  record += std::string(",\"aborted\":") + (RunSettings.Aborted ? "true" : "false");
  const TConversion& conversion = RunSettings.Convert;
  if (conversion.On) {
    // The same counter under two keys, depending on whether the run writes its conversions.
    record += std::string(",\"conversion\":{\"") + (conversion.Write ? "converted" : "would_convert");
    record += "\":" + std::to_string(conversion.Converted);
    record += ",\"unchanged\":" + std::to_string(conversion.Unchanged);
    record += ",\"refused\":" + std::to_string(conversion.Refused);
    record += ",\"leftovers\":" + std::to_string(conversion.Leftovers.size()) + "}";
  }
  // Asked while the record is built; a failure recorded later does not show in it.
  record += ",\"exit\":" + std::to_string(ExitStatus());
  SummaryWritten = true;
  return record + "}\n";
}

}  // namespace

// Gives the bytes form even where the units are valid Unicode, unlike AppendJsonPath.
std::string JsonUnits(const std::u16string& units) {
  // WTF-8: UTF-8 in which a lone surrogate is encoded as a code point of
  // its own, so that every unit comes back as it was.
  std::string bytes;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 in hex; ++i consumes the low half as
      // well.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    AppendUtf8(bytes, c);
  }
  return "{\"bytes\":\"" + Base64(bytes) + "\"}";
}

// One lone surrogate anywhere switches the whole path to the bytes form. Otherwise a"b becomes
// {"text":"a\"b"}.
void AppendJsonPath(std::string& out, const std::u16string& path) {
  if (HasLoneSurrogate(path)) {
    out += "{\"bytes\":\"" + Base64(platform::PathBytes(path)) + "\"}";
    return;
  }
  // Every file of a tree passes here: the UTF-8 form is kept per thread
  // rather than made anew.
  thread_local std::string utf8;
  // The call below appends, so the previous path must go first; clear leaves the capacity in
  // place.
  utf8.clear();
  AppendLosslessUtf8(utf8, path);
  out += "{\"text\":";
  AppendJsonString(out, utf8);
  out += '}';
}

std::string JsonPath(const std::u16string& path) {
  std::string out;
  AppendJsonPath(out, path);
  return out;
}

// Appends without clearing, which is left to the caller. Fields without a value are written as
// null; only the violation and the conversion fields can be absent.
void AppendJsonFileRecord(std::string& record, const TFileResult& result,
                          std::optional<bool> violation, bool conversionOn,
                          const TConversionRecord* conversion) {
  const TFileFacts& facts = result.facts;
  const auto field = [&record](const char* name, const std::optional<std::uint64_t>& value) {
    record += name;
    AppendJsonNumber(record, value);
  };
  const auto offset = [](const std::optional<TTextPosition>& place) {
    return place ? std::optional<std::uint64_t>(place->offset) : std::nullopt;
  };
  record += "{\"type\":\"file\",\"kind\":";
  record += KindJson(result.kind);
  record += ",\"detail\":";
  record += DetailName(result.kind, facts);
  record += ",\"path\":";
  AppendJsonPath(record, result.path);
  record += ",\"rel\":";
  // A relative name marked as a list entry goes out as bytes whatever it holds; others follow the
  // path rule.
  if (result.relativeIsListed) {
    record += JsonUnits(result.relative);
  } else {
    AppendJsonPath(record, result.relative);
  }
  field(",\"size\":", facts.size);
  record += ",\"bom\":";
  // Only for Unicode does the form come from the mark; for other kinds it must not lengthen FF FE
  // to the four-byte mark.
  record += MarkBytes(facts.bom, result.kind == ckUnicode ? facts.form : TUnicodeForm::kNone);
  field(",\"first_non_ascii\":", facts.firstNonAscii);
  field(",\"first_invalid\":", facts.firstInvalid);
  field(",\"line\":", facts.line);
  // A column says nothing without its line, so it is null whenever the line is.
  field(",\"column\":", facts.line ? facts.column : std::nullopt);
  field(",\"first_nul\":", offset(facts.Places().firstNul));
  field(",\"first_surrogate\":", offset(facts.Places().firstSurrogate));
  record += ",\"suspect\":";
  record += JsonSuspects(facts);
  record += ",\"codepage\":";
  const char* page = CodePageName(facts.codePage);
  if (page != nullptr) {
    AppendJsonString(record, page);
  } else {
    record += "null";
  }
  record += ",\"error\":";
  record += FailureName(facts.failure);
  // Without a verdict the field is left out, which a reader can tell from false.
  if (violation) record += *violation ? ",\"violation\":true" : ",\"violation\":false";
  if (conversionOn) record += ConversionFields(conversion);
  record += "}\n";
}

std::string JsonFileRecord(const TFileResult& result, std::optional<bool> violation,
                           bool conversionOn, const TConversionRecord* conversion) {
  std::string record;
  AppendJsonFileRecord(record, result, violation, conversionOn, conversion);
  return record;
}

bool TJsonLines::Open() { return out_.Create(); }

void TJsonLines::Report(const TFileReport& file) {
  const TFileResult& result = file.result;
  // Counted before the test for listing, so that the summary also covers files without a record.
  ++byKind_[result.kind];
  // Compared by content through string_view, not by pointer, and with the quotes DetailName
  // returns. Text that is empty, binary or UTF-16 has another detail and is not counted.
  if (result.kind == ckText && std::string_view(DetailName(result.kind, result.facts)) == "\"ascii\"") {
    ++asciiText_;
  }
  std::optional<bool> violation;
  if (file.verdict) violation = file.verdict->violation();
  // A file the conversion took has its record whatever /F lists.
  if (file.listed || file.conversion != nullptr) {
    record_.clear();
    AppendJsonFileRecord(record_, result, violation, RunSettings.Convert.On, file.conversion);
    out_.Write(record_);
  }
}

// closed_ is set first: should a write throw, a later Abandon returns at once instead of writing a
// second summary.
void TJsonLines::Close() {
  closed_ = true;
  out_.Write(SummaryRecord(byKind_, asciiText_));
  out_.Finish();
}

// After Close this does nothing; otherwise the summary holds the counts reached so far. An
// exception leaving a noexcept function would end the program, hence the catch of everything.
void TJsonLines::Abandon() noexcept {
  if (closed_) return;
  closed_ = true;
  try {
    out_.Write(SummaryRecord(byKind_, asciiText_));
    out_.Finish();
  } catch (...) {
    // Standard output failed too; the run's failure is told already.
  }
}

void SendJsonToStandardOutput() { ToStandardOutput = true; }

void FinishJsonOutput() {
  if (SummaryWritten || !ToStandardOutput || platform::StandardOutputClosed()) return;
  // No output object has counted files here, so the counts per kind and the ASCII count are zero;
  // the other figures still come from RunSettings.
  const std::array<std::int32_t, kCharsetKindCount> none{};
  const std::string record = SummaryRecord(none, 0);
  if (platform::WriteStandardOutput(record) != platform::SysError::kNone) {
    throw EInOutError(u"Die Ausgabe kann nicht geschrieben werden.");
  }
}
