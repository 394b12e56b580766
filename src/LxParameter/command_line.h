// The arguments a program was started with, the program's own name excluded.
//
// Windows hands a program its command line as one text, which is cut here by
// these rules (the C runtime's rules differ for backslashes before quotes,
// so they are not used):
// - Before an argument, characters U+0001 to U+0020 are skipped, and so is
//   every pair of double quotes standing there; an empty quoted argument
//   therefore yields no argument at all.
// - An argument runs up to the first character U+0000 to U+0020 that stands
//   outside double quotes.
// - A double quote opens a quoted stretch that runs to the next double quote
//   or to the end of the line; inside it blanks belong to the argument. The
//   quotes themselves are dropped wherever they stand: a"b c"d is the one
//   argument "ab cd".
// U+0000 ends the line. POSIX hands over an argument vector, used as it is.
//
// Nothing here fails; an empty command line has no arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Cuts a Windows command line into all its arguments, the program's own name
// (the first) included.
std::vector<std::u16string> CutCommandLine(std::u16string_view Line);

// The process's arguments, numbered from 1 by the caller; the program's own
// name is not among them.
std::vector<std::u16string> CommandLineArguments();
