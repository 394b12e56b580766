// The conversion to UTF-8 (/K): which checked files it takes, what it makes
// of each, and the file written (/W) or only the line of what it would do.
//
// It takes every file that the check mode finds at fault (/P), or without
// /P every file that is not UTF-8, UTF-8-BOM or ASCII (or empty) Text, and
// makes it UTF-8 without a mark (/K, /K:8) or with one (/K:b). For each such
// file there is one outcome: converted (/W), would be converted (without
// /W, nothing is changed), or refused with its reason; a file that needs
// nothing has none. Nothing is guessed: 8-bit text needs a code page named
// by /C (or /C:auto and one the check proved), UTF-16 without a mark the
// byte order named by /C, and what cannot be decoded strictly, or would not
// pass the check once converted, is refused.
//
// A file is converted in memory: it is read whole and held (file_replace.h),
// checked to be what the check saw (its size and kind), decoded, encoded as
// UTF-8 and decoded again to compare every character (transcode.h), and the
// new content must pass the check itself; only then is it written, whole or
// not at all, keeping the file's permissions, owner, attributes and ACLs.
//
// Error contract: nothing here raises but for memory that runs out while a
// file is held or converted (std::bad_alloc), which refuses that file
// instead. Every refusal is a result, with its reason in German.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/check_mode.h"
#include "detect/charset_kind.h"
#include "detect/code_page.h"
#include "detect/file_facts.h"
#include "detect/transcode.h"

struct TFileResult;

// The switches of the conversion and what it has done so far in the run.
struct TConversion {
  bool On = false;  // /K
  // The target: UTF-8 with the mark EF BB BF (/K:b), or without it.
  bool WithMark = false;
  bool Write = false;  // /W
  // /C: the code page of every 8-bit file, or the one the check proves
  // (/C:auto); and the byte order of UTF-16 without a mark.
  bool CodePageAuto = false;
  TCodePage CodePage = TCodePage::kUnknown;
  std::optional<TTextForm> Utf16Order;

  std::int32_t Converted = 0;  // also "would be converted" without /W
  std::int32_t Unchanged = 0;
  std::int32_t Refused = 0;
  // Files a killed conversion left, found in the directories of the run.
  std::vector<std::u16string> Leftovers;
  // The directories looked into for them, and the files converted (a file
  // that two masks match is checked twice).
  std::set<std::u16string> DirectoriesSeen;
  std::set<std::u16string> FilesConverted;
};

enum class TConversionAction : std::uint8_t { kConverted, kWouldConvert, kRefused };

// The outcome of one file.
struct TConversionRecord {
  TConversionAction action = TConversionAction::kRefused;
  // The encodings as shown ("windows-1252", "UTF-16LE", "UTF-8-BOM"); `from`
  // is empty where no source encoding applies (binary, RTF).
  std::u16string from, to;
  // A refusal's reason ("binär"); else empty.
  std::u16string reason;
};

// True when the check mode lets a file of the target pass: a target that
// the policy forbids (/P:8 /K:b) would convert files into violations.
bool ConversionTargetAllowed(const TCheckMode& policy, bool withMark);

// What the conversion makes of a file, before it is read.
struct TConversionPlan {
  enum class TStep : std::uint8_t { kNothing, kConvert, kRefuse } step = TStep::kNothing;
  TSourceEncoding source;
  // kSingleByte: the code page of the source, and the one the check proved,
  // where that is another one (which must decode the file alike).
  TCodePage codePage = TCodePage::kUnknown;
  TCodePage provenPage = TCodePage::kUnknown;
  std::u16string from;
  std::u16string reason;
};

// The plan for a file of this kind and facts; `verdict` is the check
// mode's (none without /P). Pure: no file is read.
TConversionPlan PlanConversion(const TConversion& conversion, const TCheckMode* policy,
                               TCharsetKind kind, const TFileFacts& facts,
                               const std::optional<TVerdict>& verdict);

// Converts the checked file, or shows what it would do, as the switches ask,
// and counts it; a converted file is no violation any more, and `verdict`
// and the check mode's count say so. None for a file that needs nothing.
std::optional<TConversionRecord> ConvertFile(const TFileResult& result,
                                             std::optional<TVerdict>& verdict);

// True for a file that a killed conversion left (file_replace.h): the run
// reports it as such, with what else its directory holds, and does not
// check it.
bool PassOverLeftover(const std::u16string& path);

// The lines of the settings block: the target, the source encodings named
// by /C, and whether files are written.
void ShowConversionSettings(const TConversion& conversion);

// The summary line: "Konvertiert: 3  |  Unverändert: 1  |  Abgelehnt: 2"
// ("Würde konvertieren" without /W).
std::u16string ConversionSummary(const TConversion& conversion);
