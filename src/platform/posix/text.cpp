// POSIX implementation of the text operations of the platform layer.
//
// The user's locale decides: its codeset is both the console and the ANSI
// code page, and its LC_CTYPE tables upper-case. The C/POSIX locale counts as
// UTF-8, for its codeset and for its case tables (C.UTF-8), so that a plain
// environment still handles umlauts.
#include <ctype.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>

#include "platform/lossless_utf8.h"
#include "platform/platform.h"
#include "platform/posix/terminal.h"

namespace platform {

namespace {

struct LocaleInfo {
  locale_t ctype = static_cast<locale_t>(0);
  std::string codeset;  // as iconv names it; empty for UTF-8
  std::uint32_t codePage = kUtf8CodePage;
};

// Code page numbers for the codesets that have one; any other codeset keeps
// its name and gets a number of its own above the Windows range.
struct CodesetRow {
  const char* name;
  std::uint32_t codePage;
};
constexpr CodesetRow kCodesets[] = {
    {"ISO-8859-1", 28591}, {"ISO-8859-2", 28592}, {"ISO-8859-15", 28605},
    {"CP1252", 1252},      {"CP1250", 1250},      {"CP850", 850},
    {"CP437", 437},        {"KOI8-R", 20866},
};
constexpr std::uint32_t kOtherCodesetPage = 0x10000;

const LocaleInfo& Locale() {
  static const LocaleInfo info = [] {
    LocaleInfo li;
    // Only the character type matters here (codeset and case), and it is
    // taken as an object of its own: loading every category of the user's
    // locale into the process would cost a start-up time of its own.
    li.ctype = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    // A locale that is not there counts as C; one that memory cannot hold
    // must not turn the run into a UTF-8 run.
    if (!li.ctype && errno == ENOMEM) throw std::bad_alloc();
    const char* codeset = li.ctype ? nl_langinfo_l(CODESET, li.ctype) : "ANSI_X3.4-1968";
    const bool plainC = std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
    if (plainC || std::strcmp(codeset, "UTF-8") == 0) {
      if (plainC) {
        if (li.ctype) freelocale(li.ctype);
        li.ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!li.ctype && errno == ENOMEM) throw std::bad_alloc();
      }
      return li;
    }
    li.codeset = codeset;
    li.codePage = kOtherCodesetPage;
    for (const CodesetRow& row : kCodesets) {
      if (li.codeset == row.name) li.codePage = row.codePage;
    }
    return li;
  }();
  return info;
}

// The name newlocale(…, "") goes by for LC_CTYPE.
std::string_view CtypeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

// True when the name alone settles that the codeset counts as UTF-8: the
// C/POSIX locale, and any name whose codeset part is UTF-8 in one of its
// spellings (a locale of that name that is not installed falls back to C,
// which counts as UTF-8 too). Loading the tables costs a start-up time of
// its own, and most runs never upper-case a character beyond ASCII.
bool NameSettlesUtf8(std::string_view name) {
  if (name == "C" || name == "POSIX") return true;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string normalized;
  for (const char c : codeset) {
    if (c >= 'A' && c <= 'Z') {
      normalized.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      normalized.push_back(c);
    }
  }
  return normalized == "utf8";
}

std::uint32_t LocaleCodePage() {
  static const std::uint32_t codePage =
      NameSettlesUtf8(CtypeLocaleName()) ? kUtf8CodePage : Locale().codePage;
  return codePage;
}

std::string CodesetFor(std::uint32_t codePage) {
  if (codePage == Locale().codePage) return Locale().codeset;
  for (const CodesetRow& row : kCodesets) {
    if (row.codePage == codePage) return row.name;
  }
  return "";
}

// One character at a time, so that each character the codeset lacks becomes
// exactly one "?".
std::string EncodeWithIconv(std::u16string_view text, const std::string& codeset) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  // One converter per codeset, opened once: the result log is encoded line
  // by line, and opening a converter costs more than a line.
  static std::string openCodeset;
  static iconv_t cd = reinterpret_cast<iconv_t>(-1);
  if (openCodeset != codeset || cd == reinterpret_cast<iconv_t>(-1)) {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    cd = iconv_open(codeset.c_str(), "UTF-8");
    openCodeset = codeset;
  }
  if (cd == reinterpret_cast<iconv_t>(-1)) return EncodeLosslessUtf8(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t len = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      len = 2;
    }
    const std::u16string_view one = text.substr(i, len);
    i += len - 1;
    if (one[0] < 0x80) {
      out.push_back(static_cast<char>(one[0]));
      continue;
    }
    if (len == 1 && IsEscapedByte(one[0])) {
      // A raw byte of a file name goes back as that byte: it names the file
      // on disk, whatever the codeset.
      out.push_back(static_cast<char>(one[0] - 0xDC00));
      continue;
    }
    std::string utf8 = EncodeLosslessUtf8(one);
    char converted[16];
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* outPtr = converted;
    std::size_t outLeft = sizeof converted;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      out.push_back('?');
    } else {
      out.append(converted, sizeof converted - outLeft);
    }
  }
  return out;
}

}  // namespace

std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  locale_t loc = static_cast<locale_t>(0);
  for (char16_t& c : out) {
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // A raw byte of a name or an argument: in a codeset other than UTF-8
      // it is that codeset's character, and upper-cases as one, staying a
      // raw byte so that it still names the same bytes on disk.
      if (c >= 0xDC80 && c <= 0xDCFF && LocaleCodePage() != kUtf8CodePage) {
        if (!loc) loc = Locale().ctype;
        const int upper = loc ? toupper_l(c - 0xDC00, loc) : c - 0xDC00;
        if (upper >= 0x80 && upper <= 0xFF) c = static_cast<char16_t>(0xDC00 + upper);
      }
      continue;
    }
    if (!loc) loc = Locale().ctype;
    if (loc) {
      const wint_t upper = towupper_l(c, loc);
      // Only a mapping that stays one UTF-16 code unit can replace it.
      if (upper < 0x10000 && !(upper >= 0xD800 && upper <= 0xDFFF)) {
        c = static_cast<char16_t>(upper);
      }
    }
  }
  return out;
}

std::uint32_t AnsiCodePage() { return LocaleCodePage(); }

std::string EncodeText(std::u16string_view text, std::uint32_t codePage) {
  if (codePage == kUtf8CodePage) return EncodeLosslessUtf8(text);
  const std::string codeset = CodesetFor(codePage);
  if (codeset.empty()) return EncodeLosslessUtf8(text);
  return EncodeWithIconv(text, codeset);
}

void AppendText(std::string& out, std::u16string_view text, std::uint32_t codePage) {
  if (codePage == kUtf8CodePage || CodesetFor(codePage).empty()) {
    AppendLosslessUtf8(out, text);
  } else {
    out += EncodeText(text, codePage);
  }
}

std::u16string DecodeNames(std::string_view bytes) { return DecodeLosslessUtf8(bytes); }

namespace posix {

int DecodeLocaleCharacter(std::string_view bytes, char32_t& character) {
  if (LocaleCodePage() == kUtf8CodePage) return DecodeUtf8Character(bytes, character);
  const LocaleInfo& locale = Locale();
  if (bytes.empty()) return 0;
  const unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80 || !locale.ctype) {
    character = first;
    return first < 0x80 ? 1 : -1;
  }
  // glibc's wchar_t is UCS-4, so the wide character is the code point.
  const locale_t previous = uselocale(locale.ctype);
  std::mbstate_t state{};
  wchar_t wide = 0;
  const std::size_t length = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
  uselocale(previous);
  if (length == static_cast<std::size_t>(-2)) return 0;
  if (length == static_cast<std::size_t>(-1) || length == 0) return -1;
  character = static_cast<char32_t>(wide);
  return static_cast<int>(length);
}

}  // namespace posix

}  // namespace platform
