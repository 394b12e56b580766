#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_settings.h"
#include "app/result_lines.h"
#include "app/readers.h"
#include "app/scan.h"
#include "test_util.h"

namespace {

constexpr bool kSystemOrder = platform::Win32PathRules();  // Windows: the system's order

// Fresh run settings around one scan, as RunCheck would set them.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSettings = TRunSettings{};
    RunSettings.InputMasks = u"*.txt";
    RunSettings.FormatFilter = TCharsetKinds::All();
    RunSettings.LogFileName = dir_ / u"zscheck.log";
    RunSettings.ResultLines = std::make_unique<TResultLines>(platform::AnsiCodePage());
  }
  void TearDown() override { RunSettings.ResultLines.reset(); }

  std::u16string Line(TCharsetKind kind, const std::u16string& relative) const {
    std::u16string path = dir_.path();
    for (char16_t c : relative) path.push_back(c == u'/' ? platform::kPathDelimiter : c);
    return ResultLine(kind, path);
  }

  // The lines in groups whose order is fixed; inside a group the order is the
  // directory search's, which is sorted on POSIX and the system's on Windows.
  void ExpectGroups(const std::vector<std::vector<std::u16string>>& groups) const {
    const std::vector<std::u16string> lines = LogLines(*RunSettings.ResultLines);
    std::size_t at = 0;
    for (const auto& group : groups) {
      ASSERT_LE(at + group.size(), lines.size());
      std::vector<std::u16string> got(lines.begin() + at, lines.begin() + at + group.size());
      std::vector<std::u16string> want = group;
      if (kSystemOrder) {
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
      }
      for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(U8(got[i]), U8(want[i]));
      at += group.size();
    }
    EXPECT_EQ(at, lines.size());
  }

  TempDir dir_;
};

}  // namespace

TEST(SplitMasks, BarsSeparateAndBlanksAreTrimmed) {
  EXPECT_EQ(SplitMasks(u"*.txt"), (std::vector<std::u16string>{u"*.txt"}));
  EXPECT_EQ(SplitMasks(u"*.txt | a*.*"), (std::vector<std::u16string>{u"*.txt", u"a*.*"}));
  EXPECT_EQ(SplitMasks(u"|a||b |"), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(SplitMasks(u" my file.txt "), (std::vector<std::u16string>{u"my file.txt"}));
  EXPECT_TRUE(SplitMasks(u"").empty());
}

TEST(ResultLine, NameColonBlankQuotedPath) {
  EXPECT_EQ(ResultLine(ckUtf8Bom, u"brief.txt"), u"UTF-8-BOM: \"brief.txt\"");
  EXPECT_EQ(ResultLine(ckError, u"x"), u"Fehler: \"x\"");
}

TEST_F(ScanTest, EachMaskSearchedOnItsOwnInOrder) {
  ASSERT_TRUE(dir_.Write(u"a.txt", "a"));
  ASSERT_TRUE(dir_.Write(u"b.txt", BYTES("\xC3\xA4")));
  ASSERT_TRUE(dir_.Write(u"abc", BYTES("\xEF\xBB\xBF")));
  ASSERT_TRUE(dir_.Write(u"c.dat", "c"));
  ASSERT_TRUE(dir_.Write(u".hidden.txt", BYTES("\xFF\xFE")));
  ASSERT_TRUE(dir_.Mkdir(u"dir.txt"));  // a directory is never a file entry
  RunSettings.InputMasks = u"*.txt | a*.*";
  ScanDirectory(dir_.path());
  ExpectGroups({{Line(ckUnicode, u".hidden.txt"), Line(ckText, u"a.txt"), Line(ckUtf8, u"b.txt")},
                {Line(ckText, u"a.txt"), Line(ckUtf8Bom, u"abc")}});
  EXPECT_EQ(RunSettings.FilesChecked, 5);
  EXPECT_EQ(RunSettings.FilesListed, 5);
  EXPECT_EQ(RunSettings.ErrorCount, 0);
  EXPECT_FALSE(RunSettings.Aborted);
}

TEST_F(ScanTest, FilterDecidesWhatIsListedButEverythingIsCounted) {
  ASSERT_TRUE(dir_.Write(u"plain.txt", "abc"));
  ASSERT_TRUE(dir_.Write(u"utf8.txt", BYTES("\xC3\xA4")));
  platform::testing::UnreadableFile locked(dir_ / u"locked.txt");
  ASSERT_TRUE(locked.ok());
  RunSettings.FormatFilter = TCharsetKinds{};
  RunSettings.FormatFilter.Include(ckError);
  RunSettings.FormatFilter.Include(ckText);
  ScanDirectory(dir_.path());
  ExpectGroups({{Line(ckError, u"locked.txt"), Line(ckText, u"plain.txt")}});
  EXPECT_EQ(RunSettings.FilesChecked, 3);
  EXPECT_EQ(RunSettings.FilesListed, 2);
  EXPECT_EQ(RunSettings.ErrorCount, 1);
}

TEST_F(ScanTest, NothingMatches) {
  ASSERT_TRUE(dir_.Write(u"a.dat", "a"));
  ScanDirectory(dir_.path());
  EXPECT_TRUE(RunSettings.ResultLines->empty());
  EXPECT_EQ(RunSettings.FilesChecked, 0);
}

TEST_F(ScanTest, TreeIsWalkedDepthFirstPreOrder) {
  ASSERT_TRUE(dir_.Write(u"z.txt", "z"));
  const std::u16string d(1, platform::kPathDelimiter);
  ASSERT_TRUE(dir_.Mkdir(u"sub1"));
  ASSERT_TRUE(dir_.Write(u"sub1" + d + u"a.txt", "a"));
  ASSERT_TRUE(dir_.Mkdir(u"sub1" + d + u"deeper"));
  ASSERT_TRUE(dir_.Write(u"sub1" + d + u"deeper" + d + u"d.txt", "d"));
  ASSERT_TRUE(dir_.Write(u"sub1" + d + u"m.txt", "m"));
  ASSERT_TRUE(dir_.Mkdir(u"sub2"));
  ASSERT_TRUE(dir_.Write(u"sub2" + d + u"b.txt", "b"));
  RunSettings.Recurse = true;
  ScanTree(dir_.path());
  if (kSystemOrder) {
    // The root's own files first; the subtrees in the system's order.
    ASSERT_EQ(RunSettings.ResultLines->size(), 5u);
    EXPECT_EQ(U8(LogLines(*RunSettings.ResultLines)[0]), U8(Line(ckText, u"z.txt")));
  } else {
    ExpectGroups({{Line(ckText, u"z.txt")},
                  {Line(ckText, u"sub1/a.txt"), Line(ckText, u"sub1/m.txt")},
                  {Line(ckText, u"sub1/deeper/d.txt")},
                  {Line(ckText, u"sub2/b.txt")}});
  }
  EXPECT_EQ(RunSettings.FilesChecked, 5);
}

TEST_F(ScanTest, MaskWithAFolderNamesTheFilesInThatFolder) {
  // Names found in "sub" belong to "sub", not to the directory searched,
  // where a file of the same name would otherwise be classified in their
  // place (or reported missing); with the walk, the folder part applies
  // below every directory.
  const std::u16string d(1, platform::kPathDelimiter);
  ASSERT_TRUE(dir_.Write(u"a.txt", "plain"));
  ASSERT_TRUE(dir_.Mkdir(u"sub"));
  ASSERT_TRUE(dir_.Write(u"sub" + d + u"a.txt", BYTES("\xC3\xA4")));
  ASSERT_TRUE(dir_.Write(u"sub" + d + u"only.txt", "x"));
  ASSERT_TRUE(dir_.Mkdir(u"docs"));
  ASSERT_TRUE(dir_.Write(u"docs" + d + u"d.txt", BYTES("\xFF\xFE")));
  ASSERT_TRUE(dir_.Mkdir(u"docs" + d + u"sub"));
  ASSERT_TRUE(dir_.Write(u"docs" + d + u"sub" + d + u"deep.txt", BYTES("\xEF\xBB\xBF")));
  RunSettings.InputMasks = u"sub" + d + u"*.txt";
  ScanDirectory(dir_.path());
  ExpectGroups({{Line(ckUtf8, u"sub/a.txt"), Line(ckText, u"sub/only.txt")}});

  // A folder above, through "..".
  RunSettings.ResultLines->clear();
  RunSettings.InputMasks = u".." + d + u"docs" + d + u"*.txt";
  ScanDirectory(dir_ / u"sub" + d);
  ExpectGroups({{Line(ckUnicode, u"sub/../docs/d.txt")}});

  RunSettings.ResultLines->clear();
  RunSettings.InputMasks = u"sub" + d + u"*.txt";
  RunSettings.Recurse = true;
  ScanTree(dir_.path());
  ExpectGroups({{Line(ckUtf8, u"sub/a.txt"), Line(ckText, u"sub/only.txt")},
                {Line(ckUtf8Bom, u"docs/sub/deep.txt")}});
}

TEST_F(ScanTest, ResultLogIsNeverExamined) {
  ASSERT_TRUE(dir_.Write(u"result.log", "old"));
  ASSERT_TRUE(dir_.Write(u"other.log", "x"));
  RunSettings.InputMasks = u"*.log";
  RunSettings.LogFileName = dir_ / u"result.log";
  ScanDirectory(dir_.path());
  ExpectGroups({{Line(ckText, u"other.log")}});
  EXPECT_EQ(RunSettings.FilesChecked, 1);

  // A relative log name is taken from the current directory.
  const std::u16string before = platform::CurrentDirectory();
  ASSERT_TRUE(platform::testing::ChangeDirectory(dir_.path()));
  RunSettings.ResultLines->clear();
  RunSettings.FilesChecked = 0;
  RunSettings.LogFileName = u"result.log";
  ScanDirectory(dir_.path());
  EXPECT_EQ(RunSettings.FilesChecked, 1);

  // Case: Windows names compare without it, POSIX names with it.
  RunSettings.FilesChecked = 0;
  RunSettings.LogFileName = u"RESULT.LOG";
  ScanDirectory(dir_.path());
  EXPECT_EQ(RunSettings.FilesChecked, platform::Win32PathRules() ? 1 : 2);
  ASSERT_TRUE(platform::testing::ChangeDirectory(before));
}

TEST_F(ScanTest, OutputsArePassedOverWhateverPathLeadsToThem) {
  // The log and the JSON file by their identity: a hard link of another
  // name, and (POSIX) the log named through a link to its directory.
  const std::u16string d(1, platform::kPathDelimiter);
  ASSERT_TRUE(dir_.Write(u"result.log", "old"));
  ASSERT_TRUE(dir_.Write(u"out.json", "old"));
  ASSERT_TRUE(dir_.Write(u"other.log", "x"));
  ASSERT_TRUE(platform::testing::MakeHardLink(dir_ / u"result.log", dir_ / u"hard.log"));
  ASSERT_TRUE(platform::testing::MakeHardLink(dir_ / u"out.json", dir_ / u"hard.json"));
  RunSettings.InputMasks = u"*.log | *.json";
  RunSettings.LogFileName = dir_ / u"result.log";
  RunSettings.JsonFileName = dir_ / u"out.json";
  RunSettings.JsonOn = true;
  ScanDirectory(dir_.path());
  RunSettings.JsonOn = false;
  RunSettings.JsonFileName.clear();
  ExpectGroups({{Line(ckText, u"other.log")}});
  EXPECT_EQ(RunSettings.FilesChecked, 1);
  if (platform::Win32PathRules()) return;
  ASSERT_TRUE(platform::testing::MakeSymlink(u".", dir_ / u"lnk"));
  RunSettings.ResultLines->clear();
  RunSettings.FilesChecked = 0;
  RunSettings.InputMasks = u"*.log";
  RunSettings.LogFileName = dir_ / (u"lnk" + d + u"result.log");
  ScanDirectory(dir_.path());
  ExpectGroups({{Line(ckText, u"other.log")}});
}

TEST_F(ScanTest, LinkCycleEndsAndEveryDirectoryIsEnteredOnce) {
  if (platform::Win32PathRules()) GTEST_SKIP() << "symbolic links are tested on POSIX";
  const std::u16string d(1, platform::kPathDelimiter);
  ASSERT_TRUE(dir_.Mkdir(u"a"));
  ASSERT_TRUE(dir_.Write(u"a" + d + u"x.txt", "x"));
  ASSERT_TRUE(platform::testing::MakeSymlink(u"..", dir_ / u"a" + d + u"up"));      // to an ancestor
  ASSERT_TRUE(platform::testing::MakeSymlink(u"a", dir_ / u"b"));                   // a second path
  ASSERT_TRUE(platform::testing::MakeSymlink(u"a", dir_ / u"link.txt"));            // a directory matching a mask
  RunSettings.Recurse = true;
  ScanTree(dir_.path());
  // "a" is entered first and stands for its directory: "up" leads back to
  // the root, "b" and link.txt (a directory, not a file, for the file masks)
  // to "a" again, and none of them is entered.
  ExpectGroups({{Line(ckText, u"a/x.txt")}});
}

TEST_F(ScanTest, FifosDevicesAndDanglingLinksAreErrorsAndNeverBlock) {
  if (!platform::testing::MakeFifo(dir_ / u"pipe.txt")) GTEST_SKIP() << "no FIFOs here";
  ASSERT_TRUE(platform::testing::MakeSymlink(u"/dev/zero", dir_ / u"zero.txt"));
  ASSERT_TRUE(platform::testing::MakeSymlink(u"nowhere", dir_ / u"dangling.txt"));
  ASSERT_TRUE(dir_.Write(u"real.txt", "r"));
  ScanDirectory(dir_.path());
  ExpectGroups({{Line(ckError, u"dangling.txt"), Line(ckError, u"pipe.txt"),
                 Line(ckText, u"real.txt"), Line(ckError, u"zero.txt")}});
  EXPECT_EQ(RunSettings.ErrorCount, 3);
}

// Readers on threads report what a serial scan reports, in the same order:
// small files of every kind, and large ones that several readers share (by
// default, on a machine of more processors than readers, with helpers that
// scan only ranges).
TEST_F(ScanTest, ReadersGiveTheSerialResult) {
  const std::u16string d(1, platform::kPathDelimiter);
  const std::string contents[] = {"plain", BYTES("M\xFC" "ller"), BYTES("\xC3\xA4"),
                                  BYTES("\xEF\xBB\xBFx"), BYTES("\xFF\xFEx\0"), "{\\rtf1}", ""};
  for (int dir = 0; dir < 6; ++dir) {
    const std::u16string name = u"d" + std::u16string(1, static_cast<char16_t>(u'0' + dir));
    ASSERT_TRUE(dir_.Mkdir(name));
    for (int file = 0; file < 30; ++file) {
      const std::u16string fileName = u"f" + std::u16string(1, static_cast<char16_t>(u'0' + file / 10)) +
                                      std::u16string(1, static_cast<char16_t>(u'0' + file % 10)) + u".txt";
      ASSERT_TRUE(dir_.Write(name + d + fileName, contents[(dir + file) % 7]));
    }
  }
  std::string large;
  while (large.size() < (9u << 20)) large += BYTES("abc\xC3\xA4\xE2\x82\xAC\n");
  ASSERT_TRUE(dir_.Write(u"large.txt", large));
  large[5u << 20] = '\xFF';
  ASSERT_TRUE(dir_.Write(u"large-broken.txt", large));
  RunSettings.Recurse = true;
  RunSettings.Readers = 1;
  ScanTree(dir_.path());
  const std::vector<std::u16string> serial = LogLines(*RunSettings.ResultLines);
  ASSERT_EQ(serial.size(), 6u * 30 + 2);
  for (int readers : {0, 2, 4}) {  // 0: the default
    SCOPED_TRACE(readers);
    RunSettings.ResultLines->clear();
    RunSettings.FilesChecked = RunSettings.FilesListed = RunSettings.ErrorCount = 0;
    RunSettings.Readers = readers;
    ScanTree(dir_.path());
    EXPECT_EQ(LogLines(*RunSettings.ResultLines), serial);
    EXPECT_EQ(RunSettings.FilesChecked, 6 * 30 + 2);
  }
}

// More readers only where the ones there wait on the device: never on a warm
// run, however many processors stand idle beside its few busy readers.
TEST(ReadersGrowth, DoubledOnlyWhileTheyWaitOnTheDevice) {
  struct Case {
    double busy;
    unsigned processors;
    std::size_t readers;
    std::size_t waiting;
    bool grow;
  } const cases[] = {
      {0.3, 2, 2, 40, true},     // a cold tree on two processors
      {1.9, 2, 2, 40, false},    // a warm one
      {0.6, 15, 4, 40, true},    // a cold tree on many processors
      {4.5, 15, 4, 40, false},   // warm: four busy readers, ten processors idle
      {2.0, 15, 4, 40, true},    // five threads using two: they wait
      {0.3, 15, 4, 3, false},    // the walk is slower than the readers
      {0.2, 1, 1, 5, true},      // one processor waiting
      {0.6, 1, 1, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.busy << " of " << c.processors << ", " << c.readers
                                    << " readers, " << c.waiting << " waiting");
    EXPECT_EQ(ReadersWaitOnDevice(c.busy, c.processors, c.readers, c.waiting), c.grow);
  }
}

// Reports on the readers' reporter come in the order handed over, through
// many turns of the ring; a report that fails is raised on the scan's thread,
// and no file is reported after it.
TEST(ReadersReportAside, InOrderAndAFailedReportEndsThem) {
  constexpr std::size_t kFiles = 5000;
  const auto name = [](std::size_t i) {
    std::u16string text;
    for (const char c : std::to_string(i)) text += static_cast<char16_t>(c);
    return text;
  };
  for (const std::size_t failAt : {kFiles, std::size_t{3000}}) {
    SCOPED_TRACE(failAt);
    std::vector<std::u16string> reported;
    TReadSettings settings;
    settings.count = 2;
    settings.reportAside = true;
    settings.report = [&](const TFileResult& result) {
      if (reported.size() == failAt) throw std::runtime_error("the output is full");
      reported.push_back(result.path);
    };
    bool failed = false;
    try {
      TReaders readers(std::move(settings));
      for (std::size_t i = 0; i < kFiles; ++i) {
        TReadJob job;
        job.namesNoFile = true;  // Fehler without a look
        job.result.path = name(i);
        readers.Submit(std::move(job));
      }
      readers.Finish();
    } catch (const std::runtime_error&) {
      failed = true;
    }
    EXPECT_EQ(failed, failAt < kFiles);
    ASSERT_EQ(reported.size(), std::min(failAt, kFiles));
    for (std::size_t i = 0; i < reported.size(); ++i) ASSERT_EQ(reported[i], name(i));
  }
}
