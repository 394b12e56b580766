// The check mode's verdict: which kinds and which facts break a policy, and
// which letters make it.
#include <gtest/gtest.h>

#include "app/check_mode.h"
#include "test_util.h"

namespace {

// A refused letter marks the test as failed but does not stop it; the mode is returned all the
// same.
TCheckMode Mode(std::u16string_view letters) {
  TCheckMode mode;
  EXPECT_TRUE(AddAllowedKinds(letters, mode));
  return mode;
}

TFileFacts Detail(TTextDetail text) {
  TFileFacts facts;
  facts.text = text;
  return facts;
}

}  // namespace

TEST(CheckMode, Verdicts) {
  TFileFacts wide = Detail(TTextDetail::kAscii);
  wide.form = TUnicodeForm::kUtf16Le;
  wide.firstNul = TTextPosition{1, 1, 2};
  // Differs from wide in the form alone: the same NUL counts as UTF-16 without a mark when a form
  // is recognised, and as binary when there is none.
  TFileFacts binary = wide;
  binary.form = TUnicodeForm::kNone;
  // Holds the same kind of fact as brokenBom below; the kind given in the row decides between
  // kBrokenUnicode and kBrokenUtf8Bom.
  TFileFacts brokenUnicode;
  brokenUnicode.firstInvalid = 4;
  TFileFacts surrogate;
  surrogate.firstSurrogate = TTextPosition{1, 1, 2};
  TFileFacts suspect;
  // The bidi control gets the smaller position, {2, 1, 3} against {5, 1, 6}, so that the last
  // check can tell order in the text from the order of entry here.
  suspect.suspects[static_cast<int>(TSuspect::kC1Control)] = TTextPosition{5, 1, 6};
  suspect.suspects[static_cast<int>(TSuspect::kBidiControl)] = TTextPosition{2, 1, 3};
  TFileFacts brokenBom;
  brokenBom.firstInvalid = 5;
  // Several rows fix which fault wins when more than one applies. With "bs", UTF-8 is not allowed
  // and suspects are present, and kKind is expected; with "8s" the kind passes and the same facts
  // give kSuspect.
  struct Row {
    const char* name;
    const char16_t* letters;
    TCharsetKind kind;
    TFileFacts facts;
    TFault fault;
  } rows[] = {
      {"ASCII passes 8", u"8", ckText, Detail(TTextDetail::kAscii), TFault::kNone},
      {"ASCII fails b", u"b", ckText, Detail(TTextDetail::kAscii), TFault::kKind},
      {"8-bit fails 8", u"8", ckText, Detail(TTextDetail::kEightBit), TFault::kKind},
      {"8-bit passes t", u"t", ckText, Detail(TTextDetail::kEightBit), TFault::kNone},
      {"UTF-16 without a mark fails whatever is allowed", u"tur8bx", ckText, wide,
       TFault::kWideWithoutMark},
      {"binary fails 8", u"8", ckText, binary, TFault::kBinary},
      {"binary fails t too", u"t", ckText, binary, TFault::kBinary},
      {"binary passes x", u"8x", ckText, binary, TFault::kNone},
      {"binary UTF-8 fails 8", u"8", ckUtf8, binary, TFault::kBinary},
      {"broken UTF-16 fails u", u"u", ckUnicode, brokenUnicode, TFault::kBrokenUnicode},
      {"a mark before 8-bit text fails b", u"b", ckUtf8Bom, brokenBom, TFault::kBrokenUtf8Bom},
      {"a surrogate fails 8", u"8", ckUtf8, surrogate, TFault::kSurrogate},
      {"suspects pass without s", u"8", ckUtf8, suspect, TFault::kNone},
      {"suspects fail s", u"8s", ckUtf8, suspect, TFault::kSuspect},
      {"the kind before the suspects", u"bs", ckUtf8, suspect, TFault::kKind},
      {"x alone keeps 8b", u"x", ckUtf8Bom, TFileFacts{}, TFault::kNone},
      {"unreadable is no violation", u"8", ckError, TFileFacts{}, TFault::kNone},
  };
  // Each row builds its own mode, and a failed expectation names its row and lets the others run.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Judge(Mode(row.letters), row.kind, row.facts).fault, row.fault);
  }
  // The first suspect in the text is the one named.
  EXPECT_EQ(Judge(Mode(u"8s"), ckUtf8, suspect).suspect, TSuspect::kBidiControl);
}

TEST(CheckMode, LettersAndTheirNames) {
  // The rows show that "8" narrows the default set by dropping UTF-8-BOM, while "x" keeps that set
  // and adds to it. "TbS" shows that capitals are taken like small letters, and "8y" that one
  // unknown letter refuses the whole text.
  struct Row {
    const char16_t* letters;
    const char16_t* names;  // empty: refused
  } rows[] = {
      {u"", u"ASCII-Text, UTF-8, UTF-8-BOM"},
      {u"8", u"ASCII-Text, UTF-8"},
      {u"x", u"ASCII-Text, UTF-8, UTF-8-BOM, Binärdateien übergehen"},
      {u"TbS", u"Text, UTF-8-BOM, keine verdächtigen Zeichen"},
      {u"8y", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(row.letters));
    // Fresh for each row, so that kinds allowed by an earlier row cannot leak into the names.
    TCheckMode mode;
    const bool taken = AddAllowedKinds(row.letters, mode);
    // An empty expected text has NUL as its first character, so "8y" must give false here, and its
    // names are then not compared.
    EXPECT_EQ(taken, *row.names != u'\0');
    if (taken) {
      EXPECT_EQ(U8(AllowedNames(mode)), U8(row.names));
    }
  }
}
