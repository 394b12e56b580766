// File operations of the platform layer that the logic above relies on to be
// safe: the literal form of a path, directory identities, refusing what is
// no file on disk, and the write loop.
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

TEST(DirectoryIdentity, SameDirectoryHoweverItIsSpelled) {
  const auto IdentifyDirectory = [](const std::u16string& path) -> std::optional<platform::DirectoryId> {
    const auto directory = platform::Directory::Open(path);
    return directory ? directory->Identity() : std::nullopt;
  };
  TempDir dir;
  const std::u16string d(1, platform::kPathDelimiter);
  ASSERT_TRUE(dir.Mkdir(u"a"));
  ASSERT_TRUE(dir.Mkdir(u"b"));
  const auto a = IdentifyDirectory(dir / u"a" + d);
  const auto again = IdentifyDirectory(dir / u"b" + d + u".." + d + u"a" + d);
  const auto b = IdentifyDirectory(dir / u"b" + d);
  const auto root = IdentifyDirectory(dir.path());
  ASSERT_TRUE(a && again && b && root);
  EXPECT_TRUE(*a == *again);
  EXPECT_FALSE(*a == *b);
  EXPECT_FALSE(*a == *root);
  EXPECT_FALSE(IdentifyDirectory(dir / u"missing" + d));
}

// Windows 7 to 10 take a last name such as "NUL.txt" for a device, in any
// folder and with any extension. A listed file of that name is the file;
// the device itself is never read nor written to as the result log.
TEST(InputFile, DeviceNamesAreFilesWhenListedAndDevicesAreRefused) {
  if (!platform::kWin32PathRules) GTEST_SKIP() << "device names are a Windows matter";
  TempDir dir;
  const auto listing = platform::Directory::Open(dir.path());
  ASSERT_TRUE(listing);
  for (const char16_t* name :
       {u"NUL.txt", u"CON.txt", u"AUX.txt", u"PRN.txt", u"COM1.txt", u"LPT1.txt", u"nul"}) {
    SCOPED_TRACE(U8(name));
    ASSERT_TRUE(platform::testing::WriteFileBytes(Extended(dir / name), "abc"));
    platform::InputFile file;
    ASSERT_EQ(file.OpenListed(*listing, name), platform::SysError::kNone);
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

TEST(WriteInFull, ShortCountsOfFilesAndConsoles) {
  // A scripted write call: takes at most `take` bytes and reports `report`
  // of them (a console in code page 65001 reports characters, not bytes).
  struct Script {
    std::size_t take;
    std::size_t (*report)(std::string_view taken);
  };
  const auto bytesTaken = [](std::string_view taken) { return taken.size(); };
  const auto charactersTaken = [](std::string_view taken) {
    std::size_t n = 0;
    for (unsigned char c : taken) n += (c & 0xC0) != 0x80;
    return n;
  };
  const std::string text = "Pr\xC3\xBC" "fe Dateien...";  // one character of two bytes
  struct Row {
    const char* name;
    platform::WrittenCount counted;
    Script script;
    std::string sent;
  } rows[] = {
      {"file takes all", platform::WrittenCount::kBytes, {1000, bytesTaken}, text},
      {"pipe takes 4 at a time", platform::WrittenCount::kBytes, {4, bytesTaken}, text},
      {"console counts characters", platform::WrittenCount::kNotBytes,
       {1000, charactersTaken}, text},
      // What the console's count did when it was taken for bytes.
      {"a character count taken as bytes repeats the end", platform::WrittenCount::kBytes,
       {1000, charactersTaken}, text + "."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string sent;
    const bool ok = platform::WriteInFull(
        text, row.counted, [&](const char* p, std::size_t n, std::size_t& written) {
          const std::string_view taken(p, std::min(n, row.script.take));
          sent.append(taken);
          written = row.script.report(taken);
          return true;
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(sent, row.sent);
  }
  // Failures: a failing call, and a file that takes nothing more.
  const auto fails = [](const char*, std::size_t, std::size_t& w) { w = 0; return false; };
  const auto takesNothing = [](const char*, std::size_t, std::size_t& w) { w = 0; return true; };
  EXPECT_FALSE(platform::WriteInFull(text, platform::WrittenCount::kBytes, fails));
  EXPECT_FALSE(platform::WriteInFull(text, platform::WrittenCount::kNotBytes, fails));
  EXPECT_FALSE(platform::WriteInFull(text, platform::WrittenCount::kBytes, takesNothing));
  EXPECT_TRUE(platform::WriteInFull("", platform::WrittenCount::kBytes, fails));
}
