// The editor launcher against the real system. On POSIX the file goes to
// xdg-open; these tests put a recording stand-in first on PATH and check what
// it receives. On Windows they skip: no real editor is started by a test.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "testing/process_test_support.h"
#include "test_util.h"
#include "winutil/editor.h"
#include "winutil/editor_internal.h"

namespace {

using platform::testing::EnvironmentValue;
using platform::testing::SetEnvironmentValue;

// Sets environment variables for one scope and puts the old values back.
class EnvironmentScope {
 public:
  EnvironmentScope() = default;
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;
  ~EnvironmentScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      SetEnvironmentValue(it->first, it->second);
    }
  }
  void Set(const std::u16string& name, const std::optional<std::u16string>& value) {
    saved_.emplace_back(name, EnvironmentValue(name));
    SetEnvironmentValue(name, value);
  }

 private:
  std::vector<std::pair<std::u16string, std::optional<std::u16string>>> saved_;
};

// A stand-in program. It waits (up to ten seconds) until the test creates
// "release" beside it, so a caller that waited for it would be noticed, then
// writes "record": whether it was released, where its standard input leads,
// its session, its argument count and its arguments, one per line.
const char kRecorder[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "i=0\n"
    "while [ ! -e \"$dir/release\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
    "if [ -e \"$dir/release\" ]; then state=released; else state=waited-for; fi\n"
    "{\n"
    "  echo \"$state\"\n"
    "  readlink /proc/$$/fd/0\n"
    "  sed 's/.*) //' /proc/$$/stat | cut -d' ' -f4\n"
    "  echo \"$#\"\n"
    "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
    "} > \"$dir/record.tmp\"\n"
    "mv \"$dir/record.tmp\" \"$dir/record\"\n";

// A stand-in that records its arguments at once and ends with `code`.
std::string QuickRecorder(int code) {
  return "#!/bin/sh\n"
         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/record\"\n"
         "exit " +
         std::to_string(code) + "\n";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (std::size_t end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
    lines.push_back(text.substr(pos, end - pos));
  }
  return lines;
}

// A name that a shell would split, unquote and run a command from.
const std::u16string kNastyName = u"a b \"c\" ; $(touch pwned) 'd' `id`.log";

// A directory "bin" holding stand-in programs, first on PATH for the scope.
class FakeBin {
 public:
  FakeBin() {
    dir_.Mkdir(u"bin");
    env_.Set(u"PATH", bin() + u":" + EnvironmentValue(u"PATH").value_or(u"/usr/bin:/bin"));
  }
  std::u16string bin() const { return dir_.path() + u"bin"; }
  const TempDir& dir() const { return dir_; }

  bool Install(const std::u16string& name, const std::string& script) const {
    const std::u16string path = bin() + u"/" + name;
    return platform::testing::WriteFileBytes(path, script) &&
           platform::testing::MakeExecutable(path);
  }
  // The stand-in's record once it is there (empty after ten seconds).
  std::string AwaitRecord() const {
    const std::u16string record = bin() + u"/record";
    for (int i = 0; i < 200 && !platform::IsExistingFile(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(U8(record), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Release() const { platform::testing::WriteFileBytes(bin() + u"/release", ""); }
  EnvironmentScope& env() { return env_; }

 private:
  TempDir dir_;
  EnvironmentScope env_;
};

}  // namespace

TEST(EditorLaunch, HandsTheFileOverAsOneArgumentAndDoesNotWait) {
  if (!platform::ShellIsXdgOpen()) GTEST_SKIP() << "Windows: tests start no real editor";
  struct Row {
    const char* name;
    std::function<bool(const std::u16string& file, const FakeBin& bin)> call;
  };
  const Row rows[] = {
      {"the shell's open runs xdg-open",
       [](const std::u16string& file, const FakeBin&) { return OpenWithShell(file, false); }},
      {"OpenInEditor finds no Windows editor and uses the shell",
       [](const std::u16string& file, const FakeBin&) { return OpenInEditor(file, false); }},
      {"an editor whose path holds a blank gets the file",
       [](const std::u16string& file, const FakeBin& bin) {
         return LaunchEditor(bin.bin() + u"/my editor", file, false);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeBin bin;
    for (const char16_t* variable : {u"SystemRoot", u"ProgramFiles", u"path"}) {
      bin.env().Set(variable, std::nullopt);
    }
    ASSERT_TRUE(bin.Install(u"xdg-open", kRecorder));
    ASSERT_TRUE(bin.Install(u"my editor", kRecorder));
    const std::u16string file = bin.dir() / kNastyName;
    ASSERT_TRUE(bin.dir().Write(kNastyName, "x"));

    EXPECT_TRUE(row.call(file, bin));
    // The stand-in still waits for its release: the call did not wait for
    // it, and left no child behind, running or ended.
    EXPECT_FALSE(platform::testing::HasChildProcesses());
    bin.Release();

    const std::vector<std::string> record = Lines(bin.AwaitRecord());
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0], "released");
    EXPECT_EQ(record[1], "/dev/null");  // standard input
    EXPECT_NE(record[2], std::to_string(platform::testing::SessionId()));
    EXPECT_EQ(record[3], "1");  // one argument: the whole name
    EXPECT_EQ(record[4], U8(file));
    EXPECT_FALSE(platform::IsExistingFile(u"pwned"));
    EXPECT_FALSE(platform::IsExistingFile(bin.dir() / u"pwned"));
  }
}

// The places WordPad and Notepad are looked for are Windows paths. On POSIX
// they are plain names in the current directory, which is the directory just
// scanned: a program planted there under such a name must never run.
TEST(EditorLaunch, ProgramsNamedLikeWindowsEditorsInTheCurrentDirectoryNeverRun) {
  if (!platform::ShellIsXdgOpen()) GTEST_SKIP() << "Windows: tests start no real editor";
  FakeBin bin;
  for (const char16_t* variable : {u"SystemRoot", u"ProgramFiles", u"path"}) {
    bin.env().Set(variable, std::nullopt);
  }
  ASSERT_TRUE(bin.Install(u"xdg-open", QuickRecorder(0)));
  for (const char16_t* planted : {u"\\System32\\notepad.exe",
                                  u"\\Windows NT\\Accessories\\wordpad.exe",
                                  u"c:\\Program Files (x86)\\Windows Nt\\Accessories\\WordPad.exe"}) {
    const std::u16string path = bin.dir() / planted;
    ASSERT_TRUE(platform::testing::WriteFileBytes(path, "#!/bin/sh\ntouch planted-ran\n"));
    ASSERT_TRUE(platform::testing::MakeExecutable(path));
  }
  const std::u16string file = bin.dir() / u"r.log";
  ASSERT_TRUE(bin.dir().Write(u"r.log", "x"));

  const std::u16string previous = platform::CurrentDirectory();
  ASSERT_TRUE(platform::testing::ChangeDirectory(bin.dir().path()));
  const bool opened = OpenInEditor(file, true);
  platform::testing::ChangeDirectory(previous);

  EXPECT_TRUE(opened);
  EXPECT_EQ(bin.AwaitRecord(), U8(file) + "\n");
  EXPECT_FALSE(platform::IsExistingFile(bin.dir() / u"planted-ran"));
}

TEST(EditorLaunch, RelativeNameThatLooksLikeAnOptionStaysAFile) {
  if (!platform::ShellIsXdgOpen()) GTEST_SKIP() << "Windows: tests start no real editor";
  FakeBin bin;
  ASSERT_TRUE(bin.Install(u"xdg-open", QuickRecorder(0)));
  const std::u16string previous = platform::CurrentDirectory();
  ASSERT_TRUE(platform::testing::ChangeDirectory(bin.dir().path()));
  const bool opened = OpenWithShell(u"-h.log", false);
  platform::testing::ChangeDirectory(previous);
  EXPECT_TRUE(opened);
  EXPECT_EQ(bin.AwaitRecord(), "./-h.log\n");
}

TEST(EditorLaunch, WaitRunsTheLookedUpProgramAndJudgesItsExitCode) {
  if (!platform::ShellIsXdgOpen()) GTEST_SKIP() << "Windows: tests start no real editor";
  for (int code : {0, 3}) {
    SCOPED_TRACE(code);
    FakeBin bin;
    ASSERT_TRUE(bin.Install(u"xdg-open", QuickRecorder(code)));
    const std::u16string file = bin.dir() / kNastyName;
    ASSERT_TRUE(bin.dir().Write(kNastyName, "x"));
    std::uint32_t exitCode = 0;
    EXPECT_EQ(RunAndWait(file, exitCode, u"", u"", u"", false, kInfiniteTimeout), code == 0);
    EXPECT_EQ(exitCode, static_cast<std::uint32_t>(code));
    EXPECT_FALSE(platform::testing::HasChildProcesses());
    EXPECT_EQ(bin.AwaitRecord(), U8(file) + "\n");
    EXPECT_EQ(OpenWithShell(file, true), code == 0);
  }
}

TEST(EditorLaunch, WithoutXdgOpenNothingStarts) {
  if (!platform::ShellIsXdgOpen()) GTEST_SKIP() << "Windows: tests start no real editor";
  TempDir dir;
  EnvironmentScope env;
  env.Set(u"PATH", dir.path());  // an empty directory: no xdg-open anywhere
  ASSERT_TRUE(dir.Write(u"r.log", "x"));
  // The shell's failure goes unnoticed without Wait, as on Windows.
  EXPECT_TRUE(OpenWithShell(dir / u"r.log", false));
  EXPECT_FALSE(platform::testing::HasChildProcesses());
  std::uint32_t exitCode = 0;
  EXPECT_FALSE(RunAndWait(dir / u"r.log", exitCode, u"", u"", u"", false, kInfiniteTimeout));
  EXPECT_EQ(exitCode, 31u);  // no program associated
  // A program that cannot be started reports the system's error.
  EXPECT_FALSE(RunAndWait(dir / u"r.log", exitCode, dir / u"missing", u"", u"", false,
                          kInfiniteTimeout));
  EXPECT_EQ(exitCode, 2u);  // file not found
}
