/*
 * A plain switch maps a letter in either case, or the digit 8, to its kind.
 */
#include "app/kind_letters.h"

std::optional<TCharsetKind> KindOfLetter(char16_t letter) {
  switch (letter) {
    case u't': case u'T': return ckText;
    case u'u': case u'U': return ckUnicode;
    case u'r': case u'R': return ckRtf;
    case u'8': return ckUtf8;
    case u'b': case u'B': return ckUtf8Bom;
    default: return std::nullopt;
  }
}
