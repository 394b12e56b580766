/*
 * Checks trimming at both ends, where U+0001 goes and U+00A0 stays, and the filling of %s in
 * order, with nothing for a missing argument.
 */
#include <gtest/gtest.h>

#include "common/ustring.h"
#include "test_util.h"

TEST(Trim, RemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(u"  \t a b \r\n"), u"a b");
  EXPECT_EQ(Trim(u"\x01\x20"), u"");
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");  // no-break space stays
}

TEST(FormatText, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatText(u"%s: \"%s\"", {u"UTF-8", u"x.txt"}), u"UTF-8: \"x.txt\"");
  EXPECT_EQ(FormatText(u"a %s b %s", {u"1"}), u"a 1 b ");
  EXPECT_EQ(FormatText(u"100%", {}), u"100%");
}
