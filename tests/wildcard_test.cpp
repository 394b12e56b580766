// The wildcard matcher of the POSIX directory search and of the names a scan
// passes over.
#include <gtest/gtest.h>

#include "platform/wildcard.h"
#include "test_util.h"

TEST(WildcardMatch, WindowsSearchRules) {
  struct Row {
    const char16_t* name;  // already upper-cased, as callers hand it in
    const char16_t* mask;
    bool match;
  } rows[] = {
      {u"A.TXT", u"*.TXT", true},
      {u"A.TXT", u"A*.*", true},
      {u"README", u"*.*", true},         // "*.*" also finds names without a dot
      {u"README", u"README.*", true},
      {u"README", u"*.TXT", false},
      {u"A.TXT.BAK", u"*.TXT", false},
      {u".PROFILE", u"*.*", true},
      {u"AB.TXT", u"?.TXT", false},
      {u"A.TXT", u"?.TXT", true},
      {u"A.TXT", u"A?TXT", true},
      {u"", u"*", true},
      {u"ABC", u"", false},
      {u"A*B", u"A*B", true},            // "*" in a name is an ordinary character
      {u"AAAAAAAAAAAAAAAAAAAAB", u"*A*A*A*A*A*A*C", false},
      {u"X.TXT", u"**.TXT", true},
      // Found by fuzzing: a "*" in the name once made the mask's "*" literal.
      {u"*DAD", u"*", true},
      {u"*.TXT", u"*.TXT", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(row.name) + " ~ " + U8(row.mask));
    EXPECT_EQ(WildcardMatch(row.name, row.mask), row.match);
  }
}
