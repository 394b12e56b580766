// File operations of the platform layer that the logic above relies on to be
// safe: the literal form of a path, directory identities, and refusing what
// is no file on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_util.h"

namespace {

std::u16string Extended(const std::u16string& fullPath) { return u"\\\\?\\" + fullPath; }

}  // namespace

TEST(LiteralPath, FullNormalisedDirectoryAndTheNameAsItIs) {
  if (!platform::kWin32PathRules) {
    EXPECT_EQ(platform::LiteralPath(u"/a/./NUL.txt"), u"/a/./NUL.txt");
    return;
  }
  TempDir dir;
  const std::u16string& d = dir.path();  // full, ends with "\"
  std::u16string slashed = d;
  for (char16_t& c : slashed) c = c == u'\\' ? u'/' : c;
  struct Row {
    const char* name;
    std::u16string path;
    std::u16string literal;
  } rows[] = {
      {"device name", d + u"NUL.txt", Extended(d + u"NUL.txt")},
      {"dot segments", d + u"a\\.\\b\\..\\CON.txt", Extended(d + u"a\\CON.txt")},
      {"forward slashes", slashed + u"a/x.txt", Extended(d + u"a\\x.txt")},
      {"trailing dot and blank kept", d + u"x.txt. ", Extended(d + u"x.txt. ")},
      {"directory", d + u"sub\\", Extended(d + u"sub")},
      {"dot as the last name", d + u"sub\\.", Extended(d + u"sub")},
      {"dots as the last name", d + u"sub\\x\\..\\", Extended(d + u"sub")},
      {"drive root", u"C:\\", u"\\\\?\\C:\\"},
      {"share", u"\\\\server\\share\\d\\x.txt", u"\\\\?\\UNC\\server\\share\\d\\x.txt"},
      {"share root", u"\\\\server\\share\\", u"\\\\?\\UNC\\server\\share\\"},
      {"already literal", u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\a\\..\\b"},
      {"device namespace", u"\\\\.\\NUL", u"\\\\.\\NUL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(U8(platform::LiteralPath(row.path)), U8(row.literal));
  }
  // A relative name is taken from the current directory.
  const std::u16string before = platform::CurrentDirectory();
  ASSERT_TRUE(platform::testing::ChangeDirectory(d));
  EXPECT_EQ(U8(platform::LiteralPath(u"AUX.txt")), U8(Extended(d + u"AUX.txt")));
  ASSERT_TRUE(platform::testing::ChangeDirectory(before));
}

TEST(IdentifyDirectory, SameDirectoryHoweverItIsSpelled) {
  TempDir dir;
  const std::u16string d(1, platform::kPathDelimiter);
  ASSERT_TRUE(dir.Mkdir(u"a"));
  ASSERT_TRUE(dir.Mkdir(u"b"));
  const auto a = platform::IdentifyDirectory(dir / u"a" + d);
  const auto again = platform::IdentifyDirectory(dir / u"b" + d + u".." + d + u"a" + d);
  const auto b = platform::IdentifyDirectory(dir / u"b" + d);
  const auto root = platform::IdentifyDirectory(dir.path());
  ASSERT_TRUE(a && again && b && root);
  EXPECT_TRUE(*a == *again);
  EXPECT_FALSE(*a == *b);
  EXPECT_FALSE(*a == *root);
  EXPECT_FALSE(platform::IdentifyDirectory(dir / u"missing" + d));
}

// Windows 7 to 10 take a last name such as "NUL.txt" for a device, in any
// folder and with any extension. A listed file of that name is the file;
// the device itself is never read nor written to as the result log.
TEST(InputFile, DeviceNamesAreFilesWhenListedAndDevicesAreRefused) {
  if (!platform::kWin32PathRules) GTEST_SKIP() << "device names are a Windows matter";
  TempDir dir;
  for (const char16_t* name :
       {u"NUL.txt", u"CON.txt", u"AUX.txt", u"PRN.txt", u"COM1.txt", u"LPT1.txt", u"nul"}) {
    SCOPED_TRACE(U8(name));
    ASSERT_TRUE(platform::testing::WriteFileBytes(Extended(dir / name), "abc"));
    platform::InputFile file;
    ASSERT_EQ(file.OpenListed(dir / name), platform::SysError::kNone);
    std::int64_t size = 0;
    EXPECT_TRUE(file.Size(size));
    EXPECT_EQ(size, 3);
  }
  platform::InputFile device;
  EXPECT_NE(device.Open(u"NUL"), platform::SysError::kNone);
  EXPECT_NE(device.Open(dir / u"NUL.txt"), platform::SysError::kNone);  // the plain path: the device
  EXPECT_FALSE(device.IsOpen());
  EXPECT_NE(platform::WriteNewFile(dir / u"NUL.log", "x"), platform::SysError::kNone);
}
