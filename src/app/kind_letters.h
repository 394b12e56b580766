// The letters that name the kinds on the command line: those of /F, which
// /P takes too. One table for both, so that they never disagree.
#pragma once

#include <optional>

#include "detect/charset_kind.h"

// The kind a letter names (t u r 8 b, either case); none for any other.
std::optional<TCharsetKind> KindOfLetter(char16_t letter);

// The letters in the order the help and the manual give them.
inline constexpr char16_t kKindLetters[] = u"tur8b";
