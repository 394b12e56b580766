// The conversion to UTF-8: the strict decoders and the check of what was
// encoded (transcode.h), what the conversion makes of each kind of file
// (PlanConversion), and the names of the files a killed conversion leaves.
#include <gtest/gtest.h>

#include <memory>

#include <array>
#include <string>
#include <vector>

#include "app/conversion.h"
#include "detect/transcode.h"
#include "platform/file_replace.h"

namespace {

// A code page table for the tests: 0x80 to 0x9F undefined but 0x80 (the
// euro sign, as in windows-1252), 0xA0 to 0xFF as in Latin-1.
const char32_t* TestPage() {
  // The table is static, so the pointer handed out stays good after the return. The lambda fills
  // it once, on the first call.
  static std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> t{};
    // Slot i stands for byte 0x80 + i. Byte 0xFC is slot 124 and gives U+00FC, while 0x81 is slot
    // 1, below 0x20, and gets 0xFFFFFFFF, which the last row of kTranscodeCases expects to be
    // reported as kUndefinedByte.
    for (int i = 0; i < 128; ++i) t[i] = i < 0x20 ? 0xFFFFFFFF : 0x80 + i;
    // This has to follow the loop, which has just marked slot 0 as undefined. The code page row
    // relies on it: its byte 0x80 becomes E2 82 AC.
    t[0] = 0x20AC;
    return t;
  }();
  return table.data();
}

// One call of TranscodeToUtf8 and what it must give. A row that leaves out the last two fields
// expects success, and then an offset of 0 as well, since the test compares the offset before it
// looks at ok().
struct TranscodeCase {
  const char* name;
  TTextForm form;
  // Says that the source must begin with the mark of its form. Where it does not, as with plain
  // abc or with FE FF given as UTF-16 LE, the fault is kMissingMark at 0.
  bool sourceMark;
  // Sources with NUL bytes are built with an explicit length, because a bare literal would end at
  // its first NUL.
  std::string source;
  bool targetMark;
  // The UTF-8 made, or the fault and its offset.
  std::string expected;
  TTranscodeFault fault = TTranscodeFault::kNone;
  // Counted in source bytes from the very start, mark included. In the row with overlong C0 80,
  // three bytes of mark and the x put the fault at 4.
  std::uint64_t offset = 0;
};

using F = TTextForm;
using T = TTranscodeFault;

// A literal is split in two where a hex digit follows an escape, which would otherwise swallow it.
// The surrogate pair D83D DE00 is worked out as 0x10000 + (0x3D << 10) + 0x200 = U+1F600, in UTF-8
// F0 9F 98 80. Rows with a fault leave the expected text empty, as it is not compared.
const TranscodeCase kTranscodeCases[] = {
    // Line ends, a missing final newline and U+FEFF inside the text stay.
    {"utf-8 with mark, CR LF kept", F::kUtf8, true, "\xEF\xBB\xBF" "a\r\nb", false, "a\r\nb"},
    {"utf-8 gains a mark", F::kUtf8, false, "gr\xC3\xBC\xC3\x9F\n", true,
     "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F\n"},
    {"empty text gains only a mark", F::kUtf8, false, "", true, "\xEF\xBB\xBF"},
    {"U+FEFF after the mark stays", F::kUtf8, true, "\xEF\xBB\xBF\xEF\xBB\xBFx", false,
     "\xEF\xBB\xBFx"},
    {"four-byte UTF-8", F::kUtf8, true, "\xEF\xBB\xBF\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
    {"overlong C0 80", F::kUtf8, true, "\xEF\xBB\xBFx\xC0\x80", false, "", T::kInvalidUtf8, 4},
    {"overlong E0 80 80", F::kUtf8, false, "\xE0\x80\x80", true, "", T::kInvalidUtf8, 0},
    {"encoded surrogate ED A0 80", F::kUtf8, true, "\xEF\xBB\xBF\xED\xA0\x80", false, "",
     T::kInvalidUtf8, 3},
    {"beyond U+10FFFF (F4 90)", F::kUtf8, false, "a\xF4\x90\x80\x80", true, "", T::kInvalidUtf8, 1},
    {"sequence cut at the end", F::kUtf8, false, "ab\xE4\xB8", true, "", T::kInvalidUtf8, 2},
    {"lone continuation byte", F::kUtf8, false, "\x80", true, "", T::kInvalidUtf8, 0},
    {"mark missing", F::kUtf8, true, "abc", false, "", T::kMissingMark, 0},

    {"utf-16le with mark", F::kUtf16Le, true, std::string("\xFF\xFEH\0\xE4\0\r\0\n\0", 10), false,
     "H\xC3\xA4\r\n"},
    {"utf-16be with mark, to a marked target", F::kUtf16Be, true,
     std::string("\xFE\xFF\0H\x20\xAC", 6), true, "\xEF\xBB\xBFH\xE2\x82\xAC"},
    {"utf-16le pair", F::kUtf16Le, true, std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), false,
     "\xF0\x9F\x98\x80"},
    {"utf-16le without mark, NUL kept", F::kUtf16Le, false, std::string("a\0\0\0", 4), false,
     std::string("a\0", 2)},
    {"utf-16 high surrogate last", F::kUtf16Le, true, std::string("\xFF\xFEx\0\x3D\xD8", 6), false,
     "", T::kUnpairedSurrogate, 4},
    {"utf-16 high surrogate before a letter", F::kUtf16Be, true,
     std::string("\xFE\xFF\xD8\x3D\0x", 6), false, "", T::kUnpairedSurrogate, 2},
    {"utf-16 low surrogate alone", F::kUtf16Le, false, std::string("\x00\xDCx\0", 4), false, "",
     T::kUnpairedSurrogate, 0},
    {"utf-16 odd length", F::kUtf16Le, true, std::string("\xFF\xFEx\0y", 5), false, "",
     T::kTruncated, 4},
    {"utf-16 mark of the other order", F::kUtf16Le, true, std::string("\xFE\xFF\0x", 4), false, "",
     T::kMissingMark, 0},

    {"utf-32le with mark", F::kUtf32Le, true,
     std::string("\xFF\xFE\0\0\x00\xF6\x01\0\n\0\0\0", 12), false, "\xF0\x9F\x98\x80\n"},
    {"utf-32be without mark", F::kUtf32Be, false, std::string("\0\0\0x", 4), true,
     "\xEF\xBB\xBFx"},
    {"utf-32 beyond U+10FFFF", F::kUtf32Le, true, std::string("\xFF\xFE\0\0\0\0\x11\0", 8), false,
     "", T::kNoCharacter, 4},
    {"utf-32 surrogate", F::kUtf32Le, false, std::string("\x00\xD8\0\0", 4), false, "",
     T::kNoCharacter, 0},
    {"utf-32 cut short", F::kUtf32Be, false, std::string("\0\0\0x\0\0", 6), false, "",
     T::kTruncated, 4},

    {"code page", F::kSingleByte, false, "gr\xFC\xDF \x80\r\n", false,
     "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\r\n"},
    {"code page, byte undefined", F::kSingleByte, false, "ab\n\x81", false, "", T::kUndefinedByte,
     3},
};

// Passes what TranscodeToUtf8 made on to VerifyTranscoded, so that the check is shown to accept
// right output; the next test shows what it turns down.
TEST(Transcode, EveryFormStrictly) {
  for (const TranscodeCase& c : kTranscodeCases) {
    SCOPED_TRACE(c.name);
    const TSourceEncoding source{c.form, c.sourceMark,
                                 c.form == F::kSingleByte ? TestPage() : nullptr};
    std::string made;
    const TTranscodeResult result = TranscodeToUtf8(c.source, source, c.targetMark, made);
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_EQ(result.offset, c.offset);
    if (!result.ok()) continue;
    EXPECT_EQ(made, c.expected);
    EXPECT_TRUE(VerifyTranscoded(c.source, source, made, c.targetMark).ok());
  }
}

// An encoder that is wrong anywhere is caught: the new bytes are decoded on
// their own and compared character by character.
TEST(Transcode, VerifyFindsEveryDifference) {
  const TSourceEncoding latin{F::kSingleByte, false, TestPage()};
  // Five characters in five bytes, so the newline is at offset 4 here but at 6 in the UTF-8 below,
  // where ü and ß take two bytes. The offsets in the table are source offsets.
  const std::string source = "gr\xFC\xDF\n";
  const std::string right = "gr\xC3\xBC\xC3\x9F\n";
  ASSERT_TRUE(VerifyTranscoded(source, latin, right, false).ok());
  const struct {
    const char* name;
    std::string made;
    bool mark;
    // The source offset of the first character that differs. With a newline too many it is 5, the
    // length of the source; a wrong mark is reported at 0.
    std::uint64_t offset;
  } wrong[] = {
      {"another letter", "gr\xC3\xB6\xC3\x9F\n", false, 2},
      {"last character missing", "gr\xC3\xBC\xC3\x9F", false, 4},
      {"a character more", "gr\xC3\xBC\xC3\x9F\n\n", false, 5},
      {"CR LF for LF", "gr\xC3\xBC\xC3\x9F\r\n", false, 4},
      {"mark not asked for", "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F\n", false, 0},
      {"mark missing", right, true, 0},
      {"not UTF-8", "gr\xFC\xDF\n", false, 2},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.name);
    const TTranscodeResult result = VerifyTranscoded(source, latin, w.made, w.mark);
    // Bytes that are not UTF-8 count as a mismatch as well, not as kInvalidUtf8, which the test
    // above expects for a faulty source.
    EXPECT_EQ(result.fault, T::kMismatch);
    EXPECT_EQ(result.offset, w.offset);
  }
}

struct PlanCase {
  const char* name;
  const char16_t* switches;  // letters: b target with mark, a /C:auto, p a code page, l /C:utf-16le
  const char16_t* policy;    // the letters of /P, or null without /P
  TCharsetKind kind;
  TTextDetail text;
  ByteOrderMark bom;
  TConversionPlan::TStep step;
  // Compared with plan.reason when the step is kRefuse and with plan.from otherwise. It is empty
  // where nothing is to be done, and for /C:auto, where the plan cannot yet name the page.
  const char16_t* fromOrReason;
};

using S = TConversionPlan::TStep;
using M = ByteOrderMark;
using D = TTextDetail;

// The same file can go either way by its switches: 8-bit text is refused without a code page and
// converted once one is given, and ASCII is left alone under 8 but converted when the target needs
// a mark.
const PlanCase kPlanCases[] = {
    {"UTF-8-BOM loses its mark", u"", u"8", ckUtf8Bom, D::kNone, M::kUtf8, S::kConvert, u"UTF-8-BOM"},
    {"UTF-8 gains one", u"b", u"b", ckUtf8, D::kNone, M::kNone, S::kConvert, u"UTF-8"},
    {"ASCII gains one", u"b", u"b", ckText, D::kAscii, M::kNone, S::kConvert, u"ASCII"},
    {"empty Text gains one", u"b", u"b", ckText, D::kEmpty, M::kNone, S::kConvert, u"ASCII"},
    {"UTF-16 BE by its mark", u"", u"8", ckUnicode, D::kNone, M::kUtf16BigEndian, S::kConvert,
     u"UTF-16BE"},
    {"8-bit without a code page", u"", u"8", ckText, D::kEightBit, M::kNone, S::kRefuse,
     u"8-Bit-Text: Codepage mit /C angeben"},
    {"8-bit with one", u"p", u"8", ckText, D::kEightBit, M::kNone, S::kConvert, u"windows-1252"},
    // The page of /C:auto only the bytes tell.
    {"8-bit, the page proven", u"a", u"8", ckText, D::kEightBit, M::kNone, S::kConvert, u""},
    {"RTF never", u"", u"8", ckRtf, D::kNone, M::kNone, S::kRefuse, u"RTF"},
    {"Fehler never", u"", u"8", ckError, D::kNone, M::kNone, S::kRefuse, u"nicht lesbar"},
    {"allowed: nothing to do", u"", u"8u", ckUnicode, D::kNone, M::kUtf16LittleEndian,
     S::kNothing, u""},
    {"ASCII under /K:8: nothing", u"", u"8", ckText, D::kAscii, M::kNone, S::kNothing, u""},
    // Without /P: what /P alone would find at fault.
    {"no /P: UTF-8-BOM stays", u"", nullptr, ckUtf8Bom, D::kNone, M::kUtf8, S::kNothing, u""},
    {"no /P: UTF-8 stays under /K:b", u"b", nullptr, ckUtf8, D::kNone, M::kNone, S::kNothing, u""},
    {"no /P: UTF-16 converted", u"b", nullptr, ckUnicode, D::kNone, M::kUtf16LittleEndian,
     S::kConvert, u"UTF-16LE"},
    {"no /P: RTF refused", u"", nullptr, ckRtf, D::kNone, M::kNone, S::kRefuse, u"RTF"},
};

TEST(PlanConversion, WhatEachKindBecomes) {
  for (const PlanCase& c : kPlanCases) {
    SCOPED_TRACE(c.name);
    TConversion conversion;
    const std::u16string switches = c.switches;
    conversion.WithMark = switches.find(u'b') != std::u16string::npos;
    conversion.CodePageAuto = switches.find(u'a') != std::u16string::npos;
    if (switches.find(u'p') != std::u16string::npos) conversion.CodePage = TCodePage::kWindows1252;
    if (switches.find(u'l') != std::u16string::npos) conversion.Utf16Order = TTextForm::kUtf16Le;
    TCheckMode policy;
    std::optional<TVerdict> verdict;
    TFileFacts facts;
    facts.text = c.text;
    facts.bom = c.bom;
    if (c.policy != nullptr) {
      ASSERT_TRUE(AddAllowedKinds(c.policy, policy));
      // An unreadable file is not put to Judge. It gets a default verdict, so the optional still
      // holds a value and the refusal as "nicht lesbar" has to come from PlanConversion.
      verdict = c.kind == ckError ? TVerdict{} : Judge(policy, c.kind, facts);
    }
    const TConversionPlan plan =
        PlanConversion(conversion, c.policy != nullptr ? &policy : nullptr, c.kind, facts, verdict);
    EXPECT_EQ(plan.step, c.step);
    const std::u16string& said = c.step == S::kRefuse ? plan.reason : plan.from;
    // Both sides are narrowed code unit by code unit. That loses nothing below U+0100, which
    // covers the ä in the reasons; a higher character would be compared by its low byte alone.
    EXPECT_EQ(std::string(said.begin(), said.end()),
              std::string(c.fromOrReason, c.fromOrReason + std::char_traits<char16_t>::length(c.fromOrReason)));
  }
}

// What the facts of the check add: NUL bytes, the form of UTF-16 and
// UTF-32, encoded surrogates and suspects.
TEST(PlanConversion, ByTheFactsOfTheCheck) {
  using U = TUnicodeForm;
  // In these rows NUL bytes alone mean binary, but together with a UTF-16 form they do not: the
  // plan then asks for the byte order or converts. An order given by /C must agree with the one
  // found, so BE text under /C:utf-16le is refused.
  const struct {
    const char* name;
    const char16_t* switches;  // as above
    const char16_t* policy;
    TCharsetKind kind;
    TTextDetail text;
    U form;
    bool nul, surrogate, suspect;
    S step;
    const char16_t* fromOrReason;
  } cases[] = {
      {"binary", u"", u"8", ckText, D::kAscii, U::kNone, true, false, false, S::kRefuse, u"binär"},
      {"binary passes with x", u"", u"8x", ckText, D::kAscii, U::kNone, true, false, false,
       S::kNothing, u""},
      {"UTF-16 LE without a mark, no order given", u"", u"8", ckText, D::kAscii, U::kUtf16Le, true,
       false, false, S::kRefuse, u"UTF-16 ohne BOM: /C:utf-16le oder /C:utf-16be angeben"},
      {"UTF-16 LE without a mark, LE given", u"l", u"8", ckText, D::kAscii, U::kUtf16Le, true, false,
       false, S::kConvert, u"UTF-16LE"},
      {"UTF-16 BE without a mark, LE given", u"l", u"8", ckText, D::kEightBit, U::kUtf16Be, true,
       false, false, S::kRefuse, u"UTF-16BE erkannt, nicht UTF-16LE"},
      {"UTF-32 without a mark", u"l", u"8", ckText, D::kAscii, U::kUtf32Be, true, false, false,
       S::kRefuse, u"UTF-32 ohne BOM"},
      {"UTF-32 LE with its mark", u"", u"8", ckUnicode, D::kNone, U::kUtf32Le, false, false, false,
       S::kConvert, u"UTF-32LE"},
      {"UTF-8 with a NUL", u"", u"8", ckUtf8, D::kNone, U::kNone, true, false, false, S::kRefuse,
       u"binär"},
      {"UTF-8 with an encoded surrogate", u"", u"8", ckUtf8, D::kNone, U::kNone, false, true, false,
       S::kRefuse, u"kodiertes Surrogat, Zeile 3"},
      {"UTF-8-BOM with a suspect under s", u"", u"8s", ckUtf8Bom, D::kNone, U::kNone, false, false,
       true, S::kRefuse, u"verdächtige Zeichen, Zeile 3"},
      {"UTF-8-BOM with a suspect, s not given", u"", u"8", ckUtf8Bom, D::kNone, U::kNone, false,
       false, true, S::kConvert, u"UTF-8-BOM"},
      {"no /P: binary refused", u"", nullptr, ckText, D::kAscii, U::kNone, true, false, false,
       S::kRefuse, u"binär"},
      {"no /P: UTF-8 with a NUL stays", u"", nullptr, ckUtf8, D::kNone, U::kNone, true, false, false,
       S::kNothing, u""},
  };
  // The 3 is the line that the reasons name as "Zeile 3". One position serves all three finds,
  // since no row sets more than one flag.
  const TTextPosition third{10, 3, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TConversion conversion;
    const std::u16string switches = c.switches;
    if (switches.find(u'l') != std::u16string::npos) conversion.Utf16Order = TTextForm::kUtf16Le;
    TFileFacts facts;
    facts.text = c.text;
    facts.form = c.form;
    // The row for UTF-32 LE gets this mark too, as FF FE 00 00 begins with the UTF-16 LE mark FF
    // FE. The plan must then go by the form, and say UTF-32LE.
    if (c.kind == ckUnicode) facts.bom = ByteOrderMark::kUtf16LittleEndian;
    if (c.kind == ckUtf8Bom) facts.bom = ByteOrderMark::kUtf8;
    TTextPlaces places;
    if (c.nul) places.firstNul = third;
    if (c.surrogate) places.firstSurrogate = third;
    if (c.suspect) places.suspects[0] = third;
    if (!places.Empty()) facts.places = std::make_shared<const TTextPlaces>(places);
    TCheckMode policy;
    std::optional<TVerdict> verdict;
    if (c.policy != nullptr) {
      ASSERT_TRUE(AddAllowedKinds(c.policy, policy));
      verdict = Judge(policy, c.kind, facts);
    }
    const TConversionPlan plan =
        PlanConversion(conversion, c.policy != nullptr ? &policy : nullptr, c.kind, facts, verdict);
    EXPECT_EQ(plan.step, c.step);
    const std::u16string& said = c.step == S::kRefuse ? plan.reason : plan.from;
    EXPECT_EQ(std::string(said.begin(), said.end()),
              std::string(c.fromOrReason,
                          c.fromOrReason + std::char_traits<char16_t>::length(c.fromOrReason)));
  }
}

// The result of a conversion must itself pass the policy. UTF-8 without a mark needs 8 and with
// one needs b, so neither letter covers the other; an empty list does not bar the marked target.
TEST(PlanConversion, TargetMustBeAllowed) {
  const struct {
    const char16_t* policy;
    bool withMark;
    bool allowed;
  } cases[] = {{u"8", false, true}, {u"8", true, false}, {u"b", false, false},
               {u"b", true, true},  {u"", true, true},   {u"tu", false, false}};
  for (const auto& c : cases) {
    TCheckMode policy;
    ASSERT_TRUE(AddAllowedKinds(c.policy, policy));
    EXPECT_EQ(ConversionTargetAllowed(policy, c.withMark), c.allowed)
        << std::string(c.policy, c.policy + std::char_traits<char16_t>::length(c.policy));
  }
}

// The rows pin the form down: a dot, a name that is not empty, a dot, eight lowercase hex digits
// and .zscheck-tmp at the very end. Seven digits, capitals or one more letter after the ending are
// turned down.
TEST(ReplacementNames, OnlyTheFormTheConversionWrites) {
  const struct {
    const char16_t* name;
    bool matches;
  } cases[] = {
      {u".a.txt.0123abcd.zscheck-tmp", true},
      {u"..0123abcd.zscheck-tmp", false},  // no name before the digits
      {u".a.txt.0123ABCD.zscheck-tmp", false},
      {u".a.txt.0123abc.zscheck-tmp", false},
      {u"a.txt.0123abcd.zscheck-tmp", false},
      {u".a.txt.0123abcd.zscheck-tmpx", false},
      {u".a.txt.0123abcd", false},  // the log's own, which a kill never leaves
  };
  for (const auto& c : cases) {
    const std::u16string name = c.name;
    EXPECT_EQ(platform::IsReplacementName(name), c.matches) << std::string(name.begin(), name.end());
  }
}

}  // namespace
