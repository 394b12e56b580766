#include "app/json_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "LxKonsole/konsole.h"
#include "app/check_mode.h"
#include "app/conversion.h"
#include "app/json_text.h"
#include "app/run_settings.h"
#include "app/run_status.h"
#include "common/exceptions.h"
#include "common/ustring.h"
#include "detect/code_page_tables.h"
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

// The code pages' names as JSON strings, null for none.
std::string_view CodePageJson(TCodePage page) {
  static const std::array<std::string, kCodePageCount + 1> names = [] {
    std::array<std::string, kCodePageCount + 1> made;
    for (std::size_t k = 0; k < made.size(); ++k) {
      const char* name = CodePageName(static_cast<TCodePage>(k));
      made[k] = name != nullptr ? JsonString(name) : "null";
    }
    return made;
  }();
  const auto k = static_cast<std::size_t>(page);
  return names[k < names.size() ? k : 0];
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

namespace {

// Writes `units` to `to` as bytes where every one is printable ASCII other
// than a quote or a backslash, which JSON takes as they are; false where
// one is not, with `to` written over as far as `units` go. Every file of a
// tree passes here twice, and nearly every name is such text: each unit is
// judged and copied without a branch.
bool NarrowPlain(std::u16string_view units, char* to) {
  unsigned odd = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    odd |= static_cast<unsigned>(c - 0x20u >= 0x5Fu) | static_cast<unsigned>(c == u'"') |
           static_cast<unsigned>(c == u'\\');
    to[i] = static_cast<char>(c);
  }
  return odd == 0;
}

// AppendJsonPath; true where the name is plain, so that the text between
// the record's quotes holds its units one byte each.
bool AppendJsonPathWhole(std::string& out, const std::u16string& path) {
  const std::size_t start = out.size();
  out.resize(start + path.size() + 11);
  char* to = out.data() + start;
  std::memcpy(to, "{\"text\":\"", 9);
  if (NarrowPlain(path, to + 9)) {
    std::memcpy(to + 9 + path.size(), "\"}", 2);
    return true;
  }
  out.resize(start);
  if (HasLoneSurrogate(path)) {
    out += "{\"bytes\":\"" + Base64(platform::PathBytes(path)) + "\"}";
    return false;
  }
  // The UTF-8 form is kept per thread rather than made anew.
  thread_local std::string utf8;
  utf8.clear();
  AppendLosslessUtf8(utf8, path);
  out += "{\"text\":";
  AppendJsonString(out, utf8);
  out += '}';
  return false;
}

}  // namespace

void AppendJsonPath(std::string& out, const std::u16string& path) {
  AppendJsonPathWhole(out, path);
}

std::string JsonPath(const std::u16string& path) {
  std::string out;
  AppendJsonPath(out, path);
  return out;
}

namespace {

// Writes one record into room made in `out` as it goes: a record is some
// thirty pieces, and a tree's records cost more appended to a string one by
// one (its room checked and its bytes copied by a call each time) than all
// else the JSON takes.
class TRecordWriter {
 public:
  explicit TRecordWriter(std::string& out) : out_(out), at_(out.size()) { Room(512); }
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;
  ~TRecordWriter() { out_.resize(at_); }

  template <std::size_t N>
  void Put(const char (&text)[N]) {
    Room(N - 1);
    std::memcpy(out_.data() + at_, text, N - 1);
    at_ += N - 1;
  }
  void Put(std::string_view text) {
    Room(text.size());
    std::memcpy(out_.data() + at_, text.data(), text.size());
    at_ += text.size();
  }
  void Number(const std::optional<std::uint64_t>& value) {
    if (!value) {
      Put("null");
      return;
    }
    Room(24);
    at_ = std::to_chars(out_.data() + at_, out_.data() + at_ + 24, *value).ptr - out_.data();
  }
  // Where the name is plain, the place of its text in the record; else
  // none.
  std::optional<std::size_t> Name(const std::u16string& name) {
    out_.resize(at_);
    const bool plain = AppendJsonPathWhole(out_, name);
    const std::size_t start = at_ + 9;
    at_ = out_.size();
    return plain ? std::optional<std::size_t>(start) : std::nullopt;
  }
  // `count` bytes of the record from `from` as a plain name: a file found
  // in the tree has a relative path that ends its full path.
  void NameFrom(std::size_t from, std::size_t count) {
    Room(count + 11);
    char* to = out_.data() + at_;
    std::memcpy(to, "{\"text\":\"", 9);
    std::memcpy(to + 9, out_.data() + from, count);
    std::memcpy(to + 9 + count, "\"}", 2);
    at_ += count + 11;
  }

 private:
  // The string's own growth keeps this amortised; what is made here beyond
  // the record is cut off at its end.
  void Room(std::size_t n) {
    if (out_.size() - at_ < n) out_.resize(at_ + n + 512);
  }

  std::string& out_;
  std::size_t at_;
};

}  // namespace

void AppendJsonFileRecord(std::string& record, const TFileResult& result,
                          std::optional<bool> violation, bool conversionOn,
                          const TConversionRecord* conversion) {
  const TFileFacts& facts = result.facts;
  const auto offset = [](const std::optional<TTextPosition>& place) {
    return place ? std::optional<std::uint64_t>(place->offset) : std::nullopt;
  };
  TRecordWriter out(record);
  out.Put("{\"type\":\"file\",\"kind\":");
  out.Put(KindJson(result.kind));
  out.Put(",\"detail\":");
  out.Put(DetailName(result.kind, facts));
  out.Put(",\"path\":");
  const std::optional<std::size_t> pathText = out.Name(result.path);
  out.Put(",\"rel\":");
  const std::u16string& path = result.path;
  const std::u16string_view rel = RelativePathOf(result);
  if (result.relativeIsListed) {
    out.Put(JsonUnits(result.relative));
  } else if (pathText && rel.size() <= path.size() &&
             std::equal(rel.begin(), rel.end(), path.end() - rel.size())) {
    out.NameFrom(*pathText + path.size() - rel.size(), rel.size());
  } else {
    out.Name(std::u16string(rel));
  }
  out.Put(",\"size\":");
  out.Number(facts.size);
  out.Put(",\"bom\":");
  out.Put(MarkBytes(facts.bom, result.kind == ckUnicode ? facts.form : TUnicodeForm::kNone));
  out.Put(",\"first_non_ascii\":");
  out.Number(facts.firstNonAscii);
  out.Put(",\"first_invalid\":");
  out.Number(facts.firstInvalid);
  out.Put(",\"line\":");
  out.Number(facts.line);
  out.Put(",\"column\":");
  out.Number(facts.line ? facts.column : std::nullopt);
  out.Put(",\"first_nul\":");
  out.Number(offset(facts.Places().firstNul));
  out.Put(",\"first_surrogate\":");
  out.Number(offset(facts.Places().firstSurrogate));
  out.Put(",\"suspect\":");
  out.Put(JsonSuspects(facts));
  out.Put(",\"codepage\":");
  out.Put(CodePageJson(facts.codePage));
  out.Put(",\"error\":");
  out.Put(FailureName(facts.failure));
  if (violation) {
    out.Put(*violation ? std::string_view(",\"violation\":true") : ",\"violation\":false");
  }
  if (conversionOn) out.Put(ConversionFields(conversion));
  out.Put("}\n");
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
  // A file the conversion took has its record whatever /F lists. A record
  // is made apart and then written whole: memory that runs out while it is
  // made leaves no piece of it before the summary.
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
