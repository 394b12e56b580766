// Byte cases of the UTF-8 scan with their answers, shared by the tests of
// every scan implementation (utf8_differential_test.cpp) and of the whole
// decision (detect_test.cpp), which reads usUtf8 as the kind UTF-8 and the
// other two answers as Text. No row begins with a byte-order mark or the RTF
// signature, so that its kind follows from the scan alone.
#pragma once

#include <string>

#include "detect/utf8_scan.h"
#include "test_util.h"

struct Utf8Case {
  const char* name;
  std::string bytes;
  TUtf8ScanResult scan;
};

inline const Utf8Case kUtf8Cases[] = {
    // ASCII, NUL and DEL included.
    {"empty", "", usAsciiOnly},
    {"pure ASCII", BYTES("Hello, world\r\n"), usAsciiOnly},
    {"ASCII with NUL and DEL", BYTES("abc\x00\x7F"), usAsciiOnly},
    {"NUL bytes only", BYTES("\x00\x00"), usAsciiOnly},
    // Well-formed.
    {"German", BYTES("\x48\xC3\xA4\x6C"), usUtf8},
    {"ASCII after multi-byte", BYTES("\xC3\xA4" "abc"), usUtf8},
    {"NUL bytes take part", BYTES("\x00\xC3\xA4\x00"), usUtf8},
    {"smallest 2-byte form C2 80", BYTES("\xC2\x80"), usUtf8},
    {"largest 2-byte form DF BF", BYTES("\xDF\xBF"), usUtf8},
    {"smallest 3-byte form E0 A0 80", BYTES("\xE0\xA0\x80"), usUtf8},
    {"largest 3-byte form EF BF BF", BYTES("\xEF\xBF\xBF"), usUtf8},
    {"4-byte sequence", BYTES("\xF0\x9F\x98\x80"), usUtf8},
    {"smallest 4-byte form F0 90 80 80", BYTES("\xF0\x90\x80\x80"), usUtf8},
    {"largest code point F4 8F BF BF", BYTES("\xF4\x8F\xBF\xBF"), usUtf8},
    // Surrogates are no characters, but this tool counts them as UTF-8.
    {"encoded surrogate ED A0 80", BYTES("\xED\xA0\x80"), usUtf8},
    {"encoded surrogate ED BF BF", BYTES("\xED\xBF\xBF"), usUtf8},
    {"surrogate pair as two characters (CESU-8)", BYTES("\xED\xA0\xBD\xED\xB8\x80"), usUtf8},
    // Not UTF-8.
    {"Latin-1 umlaut", BYTES("\x48\xE4\x6C"), usOther},
    {"cut after the lead byte", BYTES("Gr\xC3\xBC\xC3"), usOther},
    {"cut inside a 3-byte sequence", BYTES("\xE2\x82"), usOther},
    {"cut inside a 4-byte sequence", BYTES("\xF0\x9F\x98"), usOther},
    {"overlong C0 80", BYTES("a\xC0\x80"), usOther},
    {"overlong C1 BF", BYTES("a\xC1\xBF"), usOther},
    {"overlong E0 80 80", BYTES("a\xE0\x80\x80"), usOther},
    {"overlong E0 9F BF", BYTES("\xE0\x9F\xBF"), usOther},
    {"overlong F0 80 80 80", BYTES("a\xF0\x80\x80\x80"), usOther},
    {"overlong F0 8F BF BF", BYTES("\xF0\x8F\xBF\xBF"), usOther},
    {"above U+10FFFF", BYTES("a\xF4\x90\x80\x80"), usOther},
    {"F5 never begins a sequence", BYTES("a\xF5\x80\x80\x80"), usOther},
    {"old 5-byte form F8 88 80 80 80", BYTES("a\xF8\x88\x80\x80\x80"), usOther},
    {"FF never begins a sequence", BYTES("a\xFF"), usOther},
    {"continuation byte first", BYTES("\x80"), usOther},
    {"continuation after a complete sequence", BYTES("\xC3\xA4\x80"), usOther},
    {"bad following byte", BYTES("\xC3\x28"), usOther},
    {"a further following byte out of range", BYTES("\xE1\x80\xC0"), usOther},
};
