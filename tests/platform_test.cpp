// What the platform layer promises to the logic above: the literal form of a
// path, directory identities, refusing what is no file on disk, the write
// loop, the lossless conversion of names and the extension rule of paths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/write_loop.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "test_util.h"

namespace {

std::u16string Extended(const std::u16string& fullPath) { return u"\\\\?\\" + fullPath; }

}  // namespace

TEST(LiteralPath, FullNormalisedDirectoryAndTheNameAsItIs) {
  if (!platform::Win32PathRules()) {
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
      {"a directory's trailing dot kept", d + u"sub.\\x.txt", Extended(d + u"sub.\\x.txt")},
      {"device name as a directory", d + u"CON\\x.txt", Extended(d + u"CON\\x.txt")},
      {"no climbing above the root", u"C:\\..\\..\\x", u"\\\\?\\C:\\x"},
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
  // A relative name is taken from the current directory; the full path is
  // the literal one without its prefix, a trailing delimiter kept.
  const std::u16string before = platform::CurrentDirectory();
  ASSERT_TRUE(platform::testing::ChangeDirectory(d));
  EXPECT_EQ(U8(platform::LiteralPath(u"AUX.txt")), U8(Extended(d + u"AUX.txt")));
  EXPECT_EQ(U8(platform::FullPath(u"sub\\..\\COM1 .txt").path), U8(d + u"COM1 .txt"));
  EXPECT_EQ(U8(platform::FullPath(u"sub.\\").path), U8(d + u"sub.\\"));
  EXPECT_EQ(U8(platform::FullPath(u"\\\\server\\share\\..\\x").path),
            U8(u"\\\\server\\share\\x"));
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
TEST(InputFile, DeviceNamesAreFilesAndDevicesAreRefused) {
  if (!platform::Win32PathRules()) GTEST_SKIP() << "device names are a Windows matter";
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
  // A path names the file its text names, also where it is no listing's.
  platform::InputFile named;
  EXPECT_EQ(named.Open(dir / u"NUL.txt"), platform::SysError::kNone);
  platform::InputFile device;
  EXPECT_NE(device.Open(u"\\\\.\\NUL"), platform::SysError::kNone);
  EXPECT_FALSE(device.IsOpen());
  // What is written goes by the plain path, where "NUL.log" is the device.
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

TEST(LosslessUtf8, RoundTripsEveryByteString) {
  const std::string cases[] = {
      "plain.txt",
      "Gr\xC3\xBC\xC3\x9F" "e.txt",           // valid UTF-8
      "\xFF\xFE.txt",                          // bytes that never start UTF-8
      "\xC3",                                  // a sequence cut by the end
      "\xED\xA0\x80",                          // an encoded surrogate: escaped, not decoded
      "\xC0\x80",                              // overlong NUL
      "\xF4\x90\x80\x80",                      // above U+10FFFF
      "\xF0\x9F\x98\x80 emoji",                // a supplementary character
      std::string("a\0b", 3),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(EncodeLosslessUtf8(DecodeLosslessUtf8(bytes)), bytes);
  }
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    ASSERT_EQ(EncodeLosslessUtf8(DecodeLosslessUtf8(bytes)), bytes);
  }
}

TEST(LosslessUtf8, DecodesValidTextAndEscapesTheRest) {
  EXPECT_EQ(DecodeLosslessUtf8("Gr\xC3\xBC\xC3\x9F" "e"), u"Grüße");
  EXPECT_EQ(DecodeLosslessUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(DecodeLosslessUtf8("a\xFF" "b"), std::u16string(u"a\xDCFF" u"b"));
  // A lone surrogate that no name decodes to has no byte to stand for.
  EXPECT_EQ(EncodeLosslessUtf8(std::u16string(1, u'\xD800')), "?");
}

TEST(Extension, LastDotAfterTheLastDelimiter) {
  const std::u16string d(1, platform::kPathDelimiter);
  struct Row {
    std::u16string name;
    std::u16string replaced;
  } rows[] = {
      {u"ergebnis", u"ergebnis.log"},
      {u"ergebnis.txt", u"ergebnis.log"},
      {u"x.", u"x.log"},
      {u"a.b" + d + u"c", u"a.b" + d + u"c.log"},
      {u"a.b" + d + u"c.d", u"a.b" + d + u"c.log"},
      {u"", u".log"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(row.name));
    EXPECT_EQ(platform::ReplaceExtension(row.name, u".log"), row.replaced);
  }
  EXPECT_EQ(platform::FileNamePart(u"dir" + d + u"prog.exe"), u"prog.exe");
  EXPECT_EQ(platform::FileNamePart(u"prog"), u"prog");
}
