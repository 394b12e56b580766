#include "app/conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "LxKonsole/konsole.h"
#include "app/results.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "detect/classify.h"
#include "detect/classify_stream.h"
#include "platform/file_replace.h"
#include "platform/paths.h"

namespace {

using TStep = TConversionPlan::TStep;

constexpr const char16_t* kUtf8Name = u"UTF-8";
constexpr const char16_t* kUtf8BomName = u"UTF-8-BOM";

std::u16string Number(std::uint64_t n) { return FromAscii(std::to_string(n)); }

std::u16string CodePageShown(TCodePage page) {
  const char* name = CodePageName(page);
  return name == nullptr ? std::u16string() : FromAscii(name);
}

std::u16string FormName(TTextForm form) {
  switch (form) {
    case TTextForm::kUtf16Le: return u"UTF-16LE";
    case TTextForm::kUtf16Be: return u"UTF-16BE";
    case TTextForm::kUtf32Le: return u"UTF-32LE";
    case TTextForm::kUtf32Be: return u"UTF-32BE";
    case TTextForm::kUtf8: return kUtf8Name;
    case TTextForm::kSingleByte: break;
  }
  return std::u16string();
}

// The characters of the bytes 0x80 to 0xFF in each code page, made once.
const char32_t* UpperHalfOf(TCodePage page) {
  constexpr std::size_t kPages = static_cast<std::size_t>(TCodePage::kIbm866) + 1;
  static std::array<std::array<char32_t, 128>, kPages> tables;
  static std::array<bool, kPages> made{};
  const auto index = static_cast<std::size_t>(page);
  if (page == TCodePage::kUnknown || index >= kPages) return nullptr;
  if (!made[index]) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      tables[index][static_cast<std::size_t>(byte - 0x80)] =
          CodePageChar(page, static_cast<std::uint8_t>(byte));
    }
    made[index] = true;
  }
  return tables[index].data();
}

// Text that is valid UTF-8 as it stands: empty, or ASCII without a NUL.
bool IsPlainText(const TFileFacts& facts) {
  return (facts.text == TTextDetail::kEmpty || facts.text == TTextDetail::kAscii) &&
         !facts.Places().firstNul;
}

// The files the conversion takes: those the check mode finds at fault, or
// without it those that /P alone would.
bool IsCandidate(const TCheckMode* policy, TCharsetKind kind, const TFileFacts& facts,
                 const std::optional<TVerdict>& verdict) {
  if (kind == ckError) return true;
  if (policy != nullptr) return verdict && verdict->violation();
  if (kind == ckUtf8 || kind == ckUtf8Bom) return false;
  return !(kind == ckText && IsPlainText(facts));
}

TConversionPlan Refuse(std::u16string reason, std::u16string from = std::u16string()) {
  TConversionPlan plan;
  plan.step = TStep::kRefuse;
  plan.reason = std::move(reason);
  plan.from = std::move(from);
  return plan;
}

TConversionPlan Convert(TSourceEncoding source, std::u16string from) {
  TConversionPlan plan;
  plan.step = TStep::kConvert;
  plan.source = source;
  plan.from = std::move(from);
  return plan;
}

std::u16string AtLine(const char16_t* what, const TTextPosition& at) {
  return FormatText(u"%s, Zeile %s", {what, Number(at.line)});
}

// UTF-8 of either kind: what keeps it from passing as it is, or what it
// becomes. Text after a mark that is no UTF-8 the strict decoder refuses.
TConversionPlan PlanUtf8(const TConversion& conversion, const TCheckMode* policy,
                         TCharsetKind kind, const TFileFacts& facts) {
  const bool marked = kind == ckUtf8Bom;
  const std::u16string from = marked ? kUtf8BomName : kUtf8Name;
  if (facts.Places().firstNul) return Refuse(u"binär", from);
  if (facts.Places().firstSurrogate) return Refuse(AtLine(u"kodiertes Surrogat", *facts.Places().firstSurrogate), from);
  if (policy != nullptr && policy->SuspectsForbidden) {
    for (const std::optional<TTextPosition>& suspect : facts.Places().suspects) {
      if (suspect) return Refuse(AtLine(u"verdächtige Zeichen", *suspect), from);
    }
  }
  if (marked == conversion.WithMark) return TConversionPlan{};
  return Convert(TSourceEncoding{TTextForm::kUtf8, marked, nullptr}, from);
}

// Text that holds a NUL byte: UTF-16 or UTF-32 without a mark, or binary.
TConversionPlan PlanNulText(const TConversion& conversion, const TFileFacts& facts) {
  switch (facts.form) {
    case TUnicodeForm::kUtf16Le:
    case TUnicodeForm::kUtf16Be: {
      const TTextForm found =
          facts.form == TUnicodeForm::kUtf16Le ? TTextForm::kUtf16Le : TTextForm::kUtf16Be;
      if (!conversion.Utf16Order) {
        return Refuse(u"UTF-16 ohne BOM: /C:utf-16le oder /C:utf-16be angeben", FormName(found));
      }
      if (*conversion.Utf16Order != found) {
        return Refuse(FormatText(u"%s erkannt, nicht %s",
                                 {FormName(found), FormName(*conversion.Utf16Order)}),
                      FormName(found));
      }
      return Convert(TSourceEncoding{found, false, nullptr}, FormName(found));
    }
    case TUnicodeForm::kUtf32Le:
    case TUnicodeForm::kUtf32Be:
      return Refuse(u"UTF-32 ohne BOM", FormName(facts.form == TUnicodeForm::kUtf32Le
                                                     ? TTextForm::kUtf32Le
                                                     : TTextForm::kUtf32Be));
    case TUnicodeForm::kNone: break;
  }
  return Refuse(u"binär");
}

// 8-bit text by the code page /C names; with /C:auto the one the check
// proves, which only the bytes tell (CarryCodePage).
TConversionPlan PlanEightBit(const TConversion& conversion) {
  const TCodePage page = conversion.CodePage;
  if (!conversion.CodePageAuto && page == TCodePage::kUnknown) {
    return Refuse(u"8-Bit-Text: Codepage mit /C angeben");
  }
  TConversionPlan plan =
      Convert(TSourceEncoding{TTextForm::kSingleByte, false, UpperHalfOf(page)}, CodePageShown(page));
  plan.codePage = page;
  return plan;
}

TConversionPlan PlanUnicode(const TFileFacts& facts) {
  TTextForm form = facts.bom == ByteOrderMark::kUtf16BigEndian ? TTextForm::kUtf16Be
                                                               : TTextForm::kUtf16Le;
  if (facts.form == TUnicodeForm::kUtf32Le) form = TTextForm::kUtf32Le;
  return Convert(TSourceEncoding{form, true, nullptr}, FormName(form));
}

}  // namespace

bool ConversionTargetAllowed(const TCheckMode& policy, bool withMark) {
  return policy.Allowed.Contains(withMark ? ckUtf8Bom : ckUtf8);
}

TConversionPlan PlanConversion(const TConversion& conversion, const TCheckMode* policy,
                               TCharsetKind kind, const TFileFacts& facts,
                               const std::optional<TVerdict>& verdict) {
  if (!IsCandidate(policy, kind, facts, verdict)) return TConversionPlan{};
  switch (kind) {
    case ckError: return Refuse(u"nicht lesbar");
    case ckRtf: return Refuse(u"RTF");
    case ckUtf8:
    case ckUtf8Bom: return PlanUtf8(conversion, policy, kind, facts);
    case ckUnicode: return PlanUnicode(facts);
    case ckText:
      if (facts.Places().firstNul) return PlanNulText(conversion, facts);
      if (facts.text == TTextDetail::kEightBit) return PlanEightBit(conversion);
      // ASCII or empty, which only a mark changes.
      if (!conversion.WithMark) return TConversionPlan{};
      return Convert(TSourceEncoding{TTextForm::kUtf8, false, nullptr}, u"ASCII");
  }
  return TConversionPlan{};
}

namespace {

// The 1-based line of a byte, counting LF before it.
std::uint64_t LineOf(const std::string& bytes, std::uint64_t offset) {
  const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset, bytes.size()));
  return 1 + static_cast<std::uint64_t>(std::count(bytes.begin(), end, '\n'));
}

std::u16string Hex(std::uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return FromAscii(std::string{'0', 'x', kDigits[byte >> 4], kDigits[byte & 15]});
}

// Why the bytes did not decode. A place in 8-bit text or UTF-8 by its line,
// in UTF-16 and UTF-32 (whose lines a byte count does not give) by its byte.
std::u16string FaultReason(const TTranscodeResult& fault, const TConversionPlan& plan,
                           const std::string& bytes) {
  const bool byLines =
      plan.source.form == TTextForm::kUtf8 || plan.source.form == TTextForm::kSingleByte;
  const std::u16string place = byLines ? FormatText(u"Zeile %s", {Number(LineOf(bytes, fault.offset))})
                                       : FormatText(u"Byte %s", {Number(fault.offset)});
  switch (fault.fault) {
    case TTranscodeFault::kUndefinedByte:
      return FormatText(u"Byte %s ist in %s nicht belegt, %s",
                        {Hex(static_cast<std::uint8_t>(bytes[fault.offset])), plan.from, place});
    case TTranscodeFault::kInvalidUtf8: return FormatText(u"kein gültiges UTF-8, %s", {place});
    case TTranscodeFault::kUnpairedSurrogate:
      return FormatText(u"Surrogat ohne Partner, %s", {place});
    case TTranscodeFault::kTruncated: return u"letztes Zeichen unvollständig";
    case TTranscodeFault::kNoCharacter: return FormatText(u"kein Unicode-Zeichen, %s", {place});
    case TTranscodeFault::kMissingMark: return u"Byte-Order-Mark fehlt";
    case TTranscodeFault::kMismatch:
    case TTranscodeFault::kNone: break;
  }
  return u"Prüfung der neuen Bytes fehlgeschlagen";
}

std::u16string PlatformReason(const platform::ReplaceResult& result) {
  using platform::ReplaceRefusal;
  switch (result.refusal) {
    case ReplaceRefusal::kSymbolicLink: return u"symbolischer Link: das Ziel angeben";
    case ReplaceRefusal::kHardLinks: return FormatText(u"%s harte Links", {Number(result.links)});
    case ReplaceRefusal::kNotRegular: return u"keine gewöhnliche Datei";
    case ReplaceRefusal::kReadOnly: return u"schreibgeschützt";
    case ReplaceRefusal::kDirectoryRefused: return u"Verzeichnis nicht beschreibbar";
    case ReplaceRefusal::kOwnerNotKept: return u"Eigentümer, Gruppe oder Rechte nicht übertragbar";
    case ReplaceRefusal::kAttributesNotKept: return u"erweiterte Attribute oder ACL nicht übertragbar";
    case ReplaceRefusal::kChanged: return u"seit der Prüfung geändert";
    case ReplaceRefusal::kSystem:
      if (result.error == platform::SysError::kDiskFull) return u"Datenträger voll";
      if (result.error == platform::SysError::kFileNotFound) return u"nicht mehr vorhanden";
      if (result.error == platform::SysError::kSharingViolation) return u"von einem anderen Programm geöffnet";
      return FormatText(u"Systemfehler %s", {Number(static_cast<std::uint32_t>(result.error))});
    case ReplaceRefusal::kNone: break;
  }
  return std::u16string();
}

// Delivers bytes in memory to the classification, in order and by offset.
class MemorySource final : public ByteSource, public PositionalSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  bool ReadFully(std::uint8_t* to, std::size_t count) override {
    if (!ReadAt(at_, to, count)) return false;
    at_ += count;
    return true;
  }
  bool ReadAt(std::uint64_t offset, std::uint8_t* to, std::size_t count) override {
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    std::memcpy(to, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The kind and facts of bytes in memory, as the check finds them in a file.
TCharsetKind Classify(std::string_view bytes, TFileFacts& facts) {
  static std::vector<std::uint8_t> buffer(kClassifyChunkSize + 3);
  MemorySource source(bytes);
  facts = TFileFacts{};
  facts.size = bytes.size();
  return ClassifyStream(bytes.size(), source, buffer.data(), kClassifyChunkSize, &facts, &source);
}

// Why the new content would not pass: the kind the target needs, allowed by
// the check mode (or by the default one, 8b), none of the reasons of
// PlanUtf8 (a U+0000 in UTF-16 makes it binary, a U+FFFD a suspect). Empty
// when it passes.
std::u16string FailsAfterConversion(const std::string& made, bool withMark) {
  TFileFacts facts;
  const TCharsetKind kind = Classify(made, facts);
  const TCheckMode policy = RunSettings.Check.On ? RunSettings.Check : DefaultCheckMode();
  const bool targetKind =
      withMark ? kind == ckUtf8Bom : kind == ckUtf8 || (kind == ckText && IsPlainText(facts));
  // A U+0000 makes text binary; a text that begins with U+FEFF or "{\rt"
  // reads as another kind once its mark is gone.
  if (facts.Places().firstNul) return u"wäre danach binär";
  if (!targetKind) return FormatText(u"wäre danach %s", {KindNames[kind]});
  TConversion conversion;
  conversion.WithMark = withMark;
  const TVerdict verdict = Judge(policy, kind, facts);
  const bool allowed = !verdict.violation();
  const TConversionPlan again = PlanConversion(conversion, &policy, kind, facts, verdict);
  if (again.step == TStep::kRefuse) return FormatText(u"wäre danach %s", {again.reason});
  return allowed ? std::u16string() : FormatText(u"wäre danach %s", {KindNames[kind]});
}

// The plan of 8-bit text completed by the code page the check proved
// (facts.codePage): the one /C:auto takes, or the one that /C's must decode
// the file alike. False, with the reason, when /C:auto finds none.
bool CarryCodePage(TConversionPlan& plan, const TFileFacts& facts) {
  if (plan.source.form != TTextForm::kSingleByte) return true;
  const TCodePage proven = facts.codePage;
  if (plan.codePage == TCodePage::kUnknown) {
    if (proven == TCodePage::kUnknown) {
      plan.reason = u"Codepage nicht erkannt";
      return false;
    }
    plan.codePage = proven;
    plan.source.upperHalf = UpperHalfOf(proven);
    plan.from = CodePageShown(proven);
  } else if (proven != plan.codePage) {
    plan.provenPage = proven;
  }
  return true;
}

// The code page the check proved decodes every byte of the file as the
// one given does; else the reason to refuse it.
std::u16string OtherPageReason(const TConversionPlan& plan, const std::string& bytes) {
  if (plan.provenPage == TCodePage::kUnknown) return std::u16string();
  const char32_t* given = UpperHalfOf(plan.codePage);
  const char32_t* proven = UpperHalfOf(plan.provenPage);
  std::array<bool, 128> seen{};
  for (const char byte : bytes) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b >= 0x80) seen[b - 0x80] = true;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] && given[i] != proven[i]) {
      return FormatText(u"vermutlich %s, nicht %s",
                        {CodePageShown(plan.provenPage), CodePageShown(plan.codePage)});
    }
  }
  return std::u16string();
}

TConversionRecord Refused(const TConversionPlan& plan, std::u16string reason) {
  TConversionRecord record;
  record.action = TConversionAction::kRefused;
  record.from = plan.from;
  record.to = RunSettings.Convert.WithMark ? kUtf8BomName : kUtf8Name;
  record.reason = std::move(reason);
  return record;
}

// Reads, checks, converts and (with /W) writes the file by its plan.
TConversionRecord Carry(const TFileResult& result, TConversionPlan plan) {
  const TConversion& conversion = RunSettings.Convert;
  platform::ReplaceableFile file;
  platform::ReplaceResult opened = file.Open(result.path);
  if (!opened.ok()) return Refused(plan, PlatformReason(opened));
  const std::string& bytes = file.Content();
  // The file the check judged: the same size and kind. Another one (saved
  // meanwhile) would be decoded by the wrong plan.
  if (result.facts.size != bytes.size() ||
      ClassifyBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) !=
          result.kind) {
    return Refused(plan, u"seit der Prüfung geändert");
  }
  if (!CarryCodePage(plan, result.facts)) return Refused(plan, plan.reason);
  std::u16string reason = OtherPageReason(plan, bytes);
  if (!reason.empty()) return Refused(plan, reason);
  std::string made;
  TTranscodeResult done = TranscodeToUtf8(bytes, plan.source, conversion.WithMark, made);
  if (done.ok()) done = VerifyTranscoded(bytes, plan.source, made, conversion.WithMark);
  if (!done.ok()) return Refused(plan, FaultReason(done, plan, bytes));
  reason = FailsAfterConversion(made, conversion.WithMark);
  if (!reason.empty()) return Refused(plan, reason);

  TConversionRecord record;
  record.from = plan.from;
  record.to = conversion.WithMark ? kUtf8BomName : kUtf8Name;
  if (!conversion.Write) {
    const platform::ReplaceResult checked = file.CheckDirectory();
    if (!checked.ok()) return Refused(plan, PlatformReason(checked));
    record.action = TConversionAction::kWouldConvert;
    return record;
  }
  const platform::ReplaceResult replaced = file.Replace(made);
  if (!replaced.ok()) return Refused(plan, PlatformReason(replaced));
  record.action = TConversionAction::kConverted;
  return record;
}

// Reports, once per directory of the run, what a killed conversion left
// there.
void LookForLeftovers(const std::u16string& path) {
  TConversion& conversion = RunSettings.Convert;
  const std::u16string directory = platform::ParentDirectory(path);
  if (!conversion.DirectoriesSeen.insert(directory).second) return;
  std::u16string prefix = directory;
  if (!prefix.empty() && prefix.back() != platform::kPathDelimiter) prefix += platform::kPathDelimiter;
  for (const std::u16string& name : platform::FindLeftoverReplacements(directory)) {
    conversion.Leftovers.push_back(prefix + name);
  }
}

}  // namespace

bool PassOverLeftover(const std::u16string& path) {
  if (!platform::IsReplacementName(platform::FileNamePart(path))) return false;
  LookForLeftovers(path);
  return true;
}

std::optional<TConversionRecord> ConvertFile(const TFileResult& result,
                                             std::optional<TVerdict>& verdict) {
  TConversion& conversion = RunSettings.Convert;
  if (result.kind != ckError) LookForLeftovers(result.path);
  const TCheckMode* policy = RunSettings.Check.On ? &RunSettings.Check : nullptr;
  const TConversionPlan plan = PlanConversion(conversion, policy, result.kind, result.facts, verdict);
  // A file that two masks match is checked twice, the second time maybe
  // before the first one converted it: it is no violation any more.
  const bool convertedBefore = conversion.FilesConverted.count(result.path) > 0;
  if (plan.step == TStep::kNothing || convertedBefore) {
    if (convertedBefore && verdict && verdict->violation()) {
      verdict = TVerdict{};
      --RunSettings.Check.Violations;
    }
    ++conversion.Unchanged;
    return std::nullopt;
  }
  std::optional<TConversionRecord> record;
  if (plan.step == TStep::kRefuse) {
    record = Refused(plan, plan.reason);
  } else {
    try {
      record = Carry(result, plan);
    } catch (const std::bad_alloc&) {
      record = Refused(plan, u"zu groß für den Arbeitsspeicher");
    }
  }
  if (record->action == TConversionAction::kRefused) {
    ++conversion.Refused;
  } else {
    ++conversion.Converted;
  }
  if (record->action == TConversionAction::kConverted) {
    conversion.FilesConverted.insert(result.path);
    if (verdict && verdict->violation()) {
      verdict = TVerdict{};
      --RunSettings.Check.Violations;
    }
  }
  return record;
}

void ShowConversionSettings(const TConversion& conversion) {
  ConsoleWriteLn(FormatText(u"Konvertieren nach: %s",
                            {conversion.WithMark ? kUtf8BomName : kUtf8Name}));
  std::u16string sources;
  if (conversion.CodePageAuto) sources = u"erkannte Codepage";
  if (conversion.CodePage != TCodePage::kUnknown) sources = CodePageShown(conversion.CodePage);
  if (conversion.Utf16Order) {
    if (!sources.empty()) sources += u", ";
    sources += FormName(*conversion.Utf16Order);
  }
  if (!sources.empty()) ConsoleWriteLn(FormatText(u"Quellkodierung: %s", {sources}));
  ConsoleWriteLn(FormatText(u"Dateien schreiben: %s", {YesNoNames[conversion.Write]}));
}

std::u16string ConversionSummary(const TConversion& conversion) {
  return FormatText(conversion.Write ? u"Konvertiert: %s  |  Unverändert: %s  |  Abgelehnt: %s"
                                     : u"Würde konvertieren: %s  |  Unverändert: %s  |  Abgelehnt: %s",
                    {GroupThousands(conversion.Converted), GroupThousands(conversion.Unchanged),
                     GroupThousands(conversion.Refused)});
}
