// The editor launcher and foreground activation over the recording fake:
// which calls are made, in which order, with which texts. These run on every
// target; the paths are Windows texts, as the launcher builds them.
#include <gtest/gtest.h>

#include "common/exceptions.h"
#include "fake_editor_services.h"
#include "test_util.h"
#include "winutil/editor.h"
#include "winutil/editor_internal.h"
#include "winutil/foreground.h"

namespace {

using Calls = std::vector<std::string>;

// The log's file-name part is "result.log" by the rules of either target.
const std::u16string kLog = std::u16string(u"C:") + platform::kPathDelimiter + u"x" +
                            platform::kPathDelimiter + u"result.log";
// The fake logs its calls as narrow UTF-8 text, so expected lines need this form of the path. It
// must stay below kLog, because namespace-scope objects are initialised in the order they stand
// in.
const std::string kLog8 = U8(kLog);

// Both editor paths must agree with the variables set in WindowsMachine: C:\WINDOWS from
// SystemRoot plus \System32\notepad.exe, and C:\Program Files from ProgramFiles plus the
// accessories directory. Changing one side alone makes the searches miss.
const std::u16string kNotepad = u"C:\\WINDOWS\\System32\\notepad.exe";
const std::u16string kWordPad = u"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe";
// The form a path with blanks takes in a command line or a shell call; existence checks and the
// program argument of StartProcess use the bare path instead.
const std::string kWordPadQuoted = "\"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe\"";
const std::string kRegistryKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A Windows installation as the environment describes it.
void WindowsMachine(FakeEditorServices& fake) {
  // The two directories under path hold no WordPad in these tests. They are there to show up as
  // two extra probes between the fixed directory and those from the registry.
  fake.environment = {{u"SystemRoot", u"C:\\WINDOWS"},
                      {u"ProgramFiles", u"C:\\Program Files"},
                      {u"path", u"C:\\Tools;D:\\bin"}};
}

// Builds the answer of a successful registry read: key opened, value found, text as data. Tests
// that need a missing key or value start from a plain RegistryValue instead, and those that need a
// wrong type pass it here.
platform::RegistryValue RegistryText(const std::u16string& text,
                                     std::uint32_t type = platform::kRegString) {
  platform::RegistryValue value;
  value.keyOpened = true;
  value.valueFound = true;
  value.type = type;
  value.data = text;
  // The size counts bytes, two for each UTF-16 unit, so C:\Programme with its 12 units gives 24.
  // NUL characters inside the text count too, and an empty text gives 0, which the code under test
  // accepts whatever the type.
  value.size = 2 * text.size();
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// OpenInEditor
// ---------------------------------------------------------------------------

TEST(OpenInEditor, MissingFileIsFalseWithoutAnyOtherCall) {
  FakeEditorServices fake;
  WindowsMachine(fake);
  // The log itself is left out on purpose while both editors and a matching window are present, so
  // each later step would have something to find if the existence check did not end the call.
  fake.files = {kWordPad, kNotepad};
  fake.windows[u"result.log - WordPad"] = {7};
  // The scope is declared after the fake, so it ends first and never outlives the object it refers
  // to. Keep this order in each test.
  FakeEditorScope scope(fake);
  for (bool wait : {false, true}) {
    SCOPED_TRACE(wait);
    // One fake serves both passes, so the log is emptied; otherwise the second pass would be
    // compared with the calls of the first as well.
    fake.calls.clear();
    EXPECT_FALSE(OpenInEditor(kLog, wait));
    EXPECT_EQ(fake.calls, Calls{"Exists(" + kLog8 + ")"});
  }
}

// The whole conversation of a typical call: both editors are located (the
// registry read once per list piece) before any window is looked for, and
// WordPad, found through the list, is started through the shell.
TEST(OpenInEditor, LocatesBothEditorsBeforeLookingForWindows) {
  FakeEditorServices fake;
  WindowsMachine(fake);
  // Without this value the list would hold only the fixed directory and the two from path, and
  // WordPad would not be found. The three pieces built from it are what cause the three registry
  // reads.
  fake.registry = RegistryText(u"C:\\Programme");
  // Lies in the first of the three registry directories, so the two later ones must not be probed.
  // The blank in "Windows Nt" also makes the shell call quote the path.
  const std::u16string wordPad = u"C:\\Programme\\Windows Nt\\Zubehör\\WordPad.exe";
  fake.files = {kLog, kNotepad, wordPad};
  FakeEditorScope scope(fake);

  EXPECT_TRUE(OpenInEditor(kLog, false));
  const std::string registryRead =
      "ReadRegistry(" + kRegistryKey + ", ProgramFilesDir, 0x20019)";
  // The whole log is compared, so an added, dropped or moved call fails the test. All pieces of
  // the list are gathered before its first entry is probed, and the path found is checked once
  // more just before the start.
  EXPECT_EQ(fake.calls,
            (Calls{"Exists(" + kLog8 + ")",
                   "Environment(SystemRoot)",
                   "Exists(C:\\WINDOWS\\System32\\notepad.exe)",
                   "Environment(ProgramFiles)",
                   "Exists(C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe)",
                   "Environment(path)",
                   "QueryWow64()", registryRead,
                   "QueryWow64()", registryRead,
                   "QueryWow64()", registryRead,
                   "Exists(c:\\Program Files (x86)\\Windows Nt\\Accessories\\WordPad.exe)",
                   "Exists(C:\\Tools\\WordPad.exe)",
                   "Exists(D:\\bin\\WordPad.exe)",
                   "Exists(C:\\Programme\\Windows Nt\\Zubehör\\WordPad.exe)",
                   "FindWindow(result.log - WordPad)",
                   "FindWindow(result.log - Editor)",
                   "FindWindow(*result.log - Editor)",
                   "Exists(C:\\Programme\\Windows Nt\\Zubehör\\WordPad.exe)",
                   "ShellExecute(open, \"C:\\Programme\\Windows Nt\\Zubehör\\WordPad.exe\", " +
                       kLog8 + ", 1)"}));
}

// Runs the part after the editors are located, row by row: an open window wins over a start,
// WordPad wins over Notepad, and the shell's own choice comes last. With wait the start goes
// through StartProcess instead of ShellExecute, so that there is a process to wait for.
TEST(OpenInEditor, RaisesOrStartsByTheOrderOfPreference) {
  struct Row {
    const char* name;
    // The files that exist besides the log. An open window counts even if its editor is not among
    // them: the second row raises a Notepad window with only WordPad present.
    std::set<std::u16string> editors;
    // Keyed by exact window title. In the row with {9, 3}, three looks for the title succeed and
    // the fourth finds nothing, which gives the three sleeps of 10 between them and then the
    // result true.
    std::map<std::u16string, FakeEditorServices::Window> windows;
    bool wait;
    // Each such answer costs one Sleep(25): 2 gives two sleeps before the handles are closed, 0
    // gives none.
    int runningAsks;           // with Wait: answers "still running" first
    std::uint32_t exitCode;    // then this
    Calls actions;
    bool result;
  };
  // Program path bare, command line in brackets, then an empty directory and the show value 5. The
  // blank before the closing bracket remains because the arguments that would follow the file name
  // are empty.
  const std::string startWordPad =
      "StartProcess(" + U8(kWordPad) + ", [" + kWordPadQuoted + " " + kLog8 + " ], , 5)";
  const Row rows[] = {
      {"first title open: raised, nothing started, other titles untried",
       {kWordPad, kNotepad}, {{u"result.log - WordPad", {7}}}, false, 0, 0,
       {"FindWindow(result.log - WordPad)", "SetForegroundWindow(7)"}, true},
      {"Notepad with unsaved changes: all three titles in order",
       {kWordPad}, {{u"*result.log - Editor", {9}}}, false, 0, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)", "SetForegroundWindow(9)"}, true},
      {"WordPad preferred over Notepad, its path quoted",
       {kWordPad, kNotepad}, {}, false, 0, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)",
        "ShellExecute(open, " + kWordPadQuoted + ", " + kLog8 + ", 1)"}, true},
      {"Notepad when WordPad is missing",
       {kNotepad}, {}, false, 0, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)",
        "ShellExecute(open, " + U8(kNotepad) + ", " + kLog8 + ", 1)"}, true},
      {"the shell opens the file itself when neither editor is found",
       {}, {}, false, 0, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)", "ShellExecute(open, " + kLog8 + ", , 1)"}, true},
      {"Wait on a raised window: true once no window of its title is left",
       {kWordPad}, {{u"result.log - Editor", {9, 3}}}, true, 0, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "SetForegroundWindow(9)", "Sleep(10)", "FindWindow(result.log - Editor)", "Sleep(10)",
        "FindWindow(result.log - Editor)", "Sleep(10)", "FindWindow(result.log - Editor)"},
       true},
      {"Wait on WordPad that ends with 0",
       {kWordPad}, {}, true, 2, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)", startWordPad, "Sleep(25)", "Sleep(25)",
        "CloseHandle(80)", "CloseHandle(84)"}, true},
      {"Wait on WordPad that ends with 1",
       {kWordPad}, {}, true, 0, 1,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)", startWordPad, "CloseHandle(80)",
        "CloseHandle(84)"}, false},
      {"Wait on the shell's program: looked up, then started",
       {}, {}, true, 0, 0,
       {"FindWindow(result.log - WordPad)", "FindWindow(result.log - Editor)",
        "FindWindow(*result.log - Editor)", "FindExecutable(" + kLog8 + ")",
        "StartProcess(C:\\Viewer\\view.exe, [C:\\Viewer\\view.exe " + kLog8 + " ], , 5)",
        "CloseHandle(80)", "CloseHandle(84)"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    WindowsMachine(fake);
    fake.files = row.editors;
    // Without the log among the files each row would end at the first check with false and an
    // empty list of actions.
    fake.files.insert(kLog);
    fake.windows = row.windows;
    // Matters only to the last row, where neither editor exists and waiting needs a program path
    // to start; without wait the shell is handed the log directly and no look-up is made.
    fake.lookUpBuffer = u"C:\\Viewer\\view.exe";
    fake.RunFor(row.runningAsks, row.exitCode);
    FakeEditorScope scope(fake);
    EXPECT_EQ(OpenInEditor(kLog, row.wait), row.result);
    // Probes, variables and registry reads are filtered out, since the test above fixes their
    // order. What remains must still match in full, including that handles are closed after a
    // non-zero exit code.
    EXPECT_EQ(fake.Calls({"FindWindow", "SetForegroundWindow", "Sleep", "ShellExecute",
                          "FindExecutable", "StartProcess", "CloseHandle"}),
              row.actions);
  }
}

// Neither editor exists here, so the search goes on to the directory list and reads the registry.
// The error must pass through OpenInEditor and not be taken for "WordPad not found", which would
// go on to the windows and the shell.
TEST(OpenInEditor, RegistryValueOfTheWrongTypeReachesTheCaller) {
  FakeEditorServices fake;
  WindowsMachine(fake);
  fake.files = {kLog};
  fake.registry = RegistryText(u"\x0001\x0000", platform::kRegDword);
  FakeEditorScope scope(fake);
  EXPECT_THROW(OpenInEditor(kLog, false), EOSError);
  EXPECT_EQ(fake.Count("FindWindow"), 0);
}

// ---------------------------------------------------------------------------
// Where the editors are looked for
// ---------------------------------------------------------------------------

TEST(EditorSearch, UnsetVariablesLeaveBarePathsBelowTheRoot) {
  // An unset variable counts as empty text, so only the fixed tail of each path is probed. The
  // directory list shrinks to its fixed entry, as path is empty and the registry pieces are left
  // out, which makes three probes in all.
  FakeEditorServices fake;  // no variables at all
  FakeEditorScope scope(fake);
  EXPECT_EQ(FindNotepad(), u"");
  EXPECT_EQ(FindWordPad(), u"");
  const Calls exists = fake.Calls({"Exists"});
  // An ASSERT and not an EXPECT, because the lines below index the vector and would read past its
  // end if there were fewer calls.
  ASSERT_EQ(exists.size(), 3u);
  EXPECT_EQ(exists[0], "Exists(\\System32\\notepad.exe)");
  EXPECT_EQ(exists[1], "Exists(\\Windows NT\\Accessories\\wordpad.exe)");
  EXPECT_EQ(exists[2], "Exists(c:\\Program Files (x86)\\Windows Nt\\Accessories\\WordPad.exe)");
}

// Checks the text of the list before it is split: the fixed directory, then path, then three
// directories below the registry's program directory. Empty entries are allowed here, as
// SearchDirList skips them.
TEST(EditorSearch, WordPadListFromItsFivePieces) {
  // This piece carries its own trailing separator, so a list without registry pieces ends right
  // after path, and with path empty as well it ends in the semicolon.
  const std::u16string first = u"c:\\Program Files (x86)\\Windows Nt\\Accessories\\;";
  struct Row {
    const char* name;
    std::u16string path;
    platform::RegistryValue registry;
    std::u16string list;
  };
  const Row rows[] = {
      {"all five pieces", u"C:\\Tools", RegistryText(u"C:\\Programme"),
       first + u"C:\\Tools;C:\\Programme\\Windows Nt\\Zubehör\\;"
               u"C:\\Programme\\Windows Nt\\Accessories\\;C:\\Programme\\Zubehör\\"},
      {"registry key missing: its pieces left out with their separators", u"C:\\Tools",
       platform::RegistryValue{}, first + u"C:\\Tools"},
      {"value missing", u"C:\\Tools", [] {
         platform::RegistryValue v;
         // Only the key is marked as opened and valueFound keeps its default, which sets this row
         // apart from the missing key above and from the empty value below.
         v.keyOpened = true;
         return v;
       }(), first + u"C:\\Tools"},
      {"empty value", u"C:\\Tools", RegistryText(u""), first + u"C:\\Tools"},
      {"empty path: two separators side by side", u"", RegistryText(u"C:\\P\\"),
       first + u";C:\\P\\Windows Nt\\Zubehör\\;C:\\P\\Windows Nt\\Accessories\\;C:\\P\\Zubehör\\"},
      {"text cut at its first NUL, not expanded", u"",
       RegistryText(std::u16string(u"%ProgramFiles%\0junk", 19), platform::kRegExpandString),
       first + u";%ProgramFiles%\\Windows Nt\\Zubehör\\;%ProgramFiles%\\Windows Nt\\Accessories\\;"
               u"%ProgramFiles%\\Zubehör\\"},
      {"only a NUL: empty", u"", RegistryText(std::u16string(1, u'\0')), first},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    fake.environment[u"path"] = row.path;
    fake.registry = row.registry;
    FakeEditorScope scope(fake);
    EXPECT_EQ(U8(WordPadSearchList()), U8(row.list));
    // Each of the three registry pieces reads the value anew, also when the key is missing or the
    // value is empty; nothing is remembered from the first read.
    EXPECT_EQ(fake.Count("ReadRegistry"), 3);
  }
}

// The access value passed to the registry read depends on whether the process runs under WOW64.
// The two values differ by 0x100, the bit that asks for the 64-bit view, so a 32-bit process does
// not get the 32-bit program directory.
TEST(EditorSearch, RegistryViewFollowsTheWow64Answer) {
  struct Row {
    const char* name;
    // Going by the rows: whether the system has the function, whether the query succeeded, and its
    // answer. A missing function means the plain view, while a failed query is an error and not a
    // "no".
    platform::Wow64Answer wow64;
    const char* access;  // empty: the query raises
  };
  const Row rows[] = {
      {"native process", {true, true, false}, "0x20019"},
      {"32-bit process on 64-bit Windows: the 64-bit view", {true, true, true}, "0x20119"},
      {"no IsWow64Process on this system", {false, false, false}, "0x20019"},
      {"the query fails", {true, false, false}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    fake.wow64 = row.wow64;
    fake.registry = RegistryText(u"C:\\Program Files");
    FakeEditorScope scope(fake);
    if (*row.access == '\0') {
      // Caught by hand and not with EXPECT_THROW, because the message is checked too. ADD_FAILURE
      // reports a call that returns normally, which would otherwise pass unnoticed.
      try {
        GetProgramFilesDir();
        ADD_FAILURE() << "no error raised";
      } catch (const EOSError& e) {
        EXPECT_EQ(U8(e.Message()), "IsWindows64: bad process handle");
      }
      // The view is settled before the registry is touched, so a failed query leaves no read
      // behind.
      EXPECT_EQ(fake.Count("ReadRegistry"), 0);
      continue;
    }
    // The value has no backslash at its end and the result has one, so callers can append a
    // directory name directly.
    EXPECT_EQ(GetProgramFilesDir(), u"C:\\Program Files\\");
    EXPECT_EQ(fake.Calls({"ReadRegistry"}),
              Calls{"ReadRegistry(" + kRegistryKey + ", ProgramFilesDir, " + row.access + ")"});
  }
}

// Two questions are asked in turn: is the value empty, and if not, is its type a text type. The
// cases below fix that order, since the same DWORD type raises with data and gives empty text
// without.
TEST(EditorSearch, ProgramFilesValueOfNoTextTypeRaises) {
  FakeEditorServices fake;
  FakeEditorScope scope(fake);
  fake.registry = RegistryText(u"\x0001\x0000", platform::kRegDword);
  EXPECT_THROW(GetProgramFilesDir(), EOSError);
  // A single byte is no code unit, but the value is not empty.
  fake.registry = RegistryText(u"", platform::kRegBinary);
  // RegistryText has set the size to 0 for the empty text, so the odd byte is put in by hand.
  // Emptiness must be judged by this size and not by the length of the data.
  fake.registry.size = 1;
  EXPECT_THROW(GetProgramFilesDir(), EOSError);
  // An empty value is empty whatever its type.
  fake.registry = RegistryText(u"", platform::kRegDword);
  EXPECT_EQ(GetProgramFilesDir(), u"");
}

// Splits at semicolons, skips empty entries and returns the first candidate that exists, or empty
// text. In the row with C:\A, C:\B and C:\C the search stops at C:\B, so C:\C is not probed
// although the file is there too.
TEST(EditorSearch, SearchDirListJoinsAndSkips) {
  struct Row {
    const char* name;
    std::u16string name_;
    std::u16string list;
    std::set<std::u16string> files;
    std::u16string found;
    // The complete log and not a filtered one, so the search may use no service but Exists, and
    // for an empty name or a list without entries not even that.
    Calls tried;
  };
  const Row rows[] = {
      {"a backslash is put between directory and name", u"WordPad.exe", u"C:\\Tools",
       {u"C:\\Tools\\WordPad.exe"}, u"C:\\Tools\\WordPad.exe",
       {"Exists(C:\\Tools\\WordPad.exe)"}},
      {"an entry ending in a backslash gets none", u"WordPad.exe", u"C:\\Tools\\",
       {u"C:\\Tools\\WordPad.exe"}, u"C:\\Tools\\WordPad.exe",
       {"Exists(C:\\Tools\\WordPad.exe)"}},
      {"nor does a drive", u"WordPad.exe", u"D:", {u"D:WordPad.exe"}, u"D:WordPad.exe",
       {"Exists(D:WordPad.exe)"}},
      {"runs of separators skipped, first hit wins", u"notepad.exe",
       u";;C:\\A;;;C:\\B;C:\\C;", {u"C:\\B\\notepad.exe", u"C:\\C\\notepad.exe"},
       u"C:\\B\\notepad.exe", {"Exists(C:\\A\\notepad.exe)", "Exists(C:\\B\\notepad.exe)"}},
      {"the bare name is never tried", u"WordPad.exe", u"C:\\Tools", {u"WordPad.exe"}, u"",
       {"Exists(C:\\Tools\\WordPad.exe)"}},
      {"the current directory only when listed", u"WordPad.exe", u".", {u".\\WordPad.exe"},
       u".\\WordPad.exe", {"Exists(.\\WordPad.exe)"}},
      {"empty list", u"WordPad.exe", u"", {}, u"", {}},
      {"only separators", u"WordPad.exe", u";;", {}, u"", {}},
      {"empty name: nothing asked", u"", u"C:\\Tools", {u"C:\\Tools\\"}, u"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    fake.files = row.files;
    FakeEditorScope scope(fake);
    EXPECT_EQ(U8(SearchDirList(row.name_, row.list)), U8(row.found));
    EXPECT_EQ(fake.calls, row.tried);
  }
}

TEST(EditorSearch, QuoteIfSpaced) {
  const struct {
    const char16_t* text;
    const char16_t* quoted;
  } rows[] = {
      {u"", u""},
      {u"C:\\WINDOWS\\notepad.exe", u"C:\\WINDOWS\\notepad.exe"},
      {u"C:\\Program Files\\wordpad.exe", u"\"C:\\Program Files\\wordpad.exe\""},
      {u"C:\\a b\\\"x\".log", u"\"C:\\a b\\\"\"x\"\".log\""},  // quotes doubled
      {u"a\"b", u"a\"b"},                                        // no blank: unchanged
      {u"tab\there", u"tab\there"},                              // only U+0020 counts
      {u" ", u"\" \""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.text));
    EXPECT_EQ(QuoteIfSpaced(row.text), row.quoted);
  }
}

// ---------------------------------------------------------------------------
// Starting a program and waiting for it
// ---------------------------------------------------------------------------

TEST(RunAndWait, CommandLineAndResults) {
  struct Row {
    const char* name;
    std::u16string program;
    std::u16string arguments;
    bool hide;
    // Read as a signed number, with 32 and above as success. 31 fails, and 0x80000000 fails too
    // because it is negative when signed; an unsigned comparison would take it for a success. A
    // failing value is handed back as the exit code.
    std::uint32_t lookUpCode;
    std::u16string lookUpBuffer;
    bool startSucceeds;
    // One pair for each query: whether it succeeded, and the code. 259 is the Windows value for a
    // process still running, so the row 259, 3, 3 polls on and reports 3.
    std::deque<std::pair<bool, std::uint32_t>> exitCodes;
    bool result;
    std::uint32_t exitCode;
    Calls calls;  // StartProcess, FindExecutable, CloseHandle
  };
  // Holds a blank so that the quoting of the file name shows in each command line. The look-up
  // gets it unquoted.
  const std::u16string file = u"C:\\my logs\\r.log";
  const std::string started = "StartProcess(C:\\Program Files\\ed.exe, "
                              "[\"C:\\Program Files\\ed.exe\" \"C:\\my logs\\r.log\" ], C:\\w, 5)";
  // Both handles are closed after every successful start, also when the wait fails or the exit
  // code is not 0. A failed start or look-up closes nothing.
  const Calls closed = {"CloseHandle(80)", "CloseHandle(84)"};
  // The look-up buffer with the NUL has an explicit length, 13 + 1 + 10 = 24, so that the text
  // behind the NUL really reaches the code that must cut it off.
  const Row rows[] = {
      {"program given, no arguments: the line ends in one blank; exit 0",
       u"C:\\Program Files\\ed.exe", u"", false, 0, u"", true, {{true, 0}}, true, 0,
       {started, closed[0], closed[1]}},
      {"arguments go in unquoted; hidden", u"ed.exe", u"/p \"x y\"", true, 0, u"", true,
       {{true, 0}}, true, 0,
       {"StartProcess(ed.exe, [ed.exe \"C:\\my logs\\r.log\" /p \"x y\"], C:\\w, 0)", closed[0],
        closed[1]}},
      {"non-zero exit code: false, the code kept", u"C:\\Program Files\\ed.exe", u"", false, 0,
       u"", true, {{true, 259}, {true, 3}, {true, 3}}, false, 3, {started, closed[0], closed[1]}},
      {"failed wait: false, ExitCode keeps 32", u"C:\\Program Files\\ed.exe", u"", false, 0, u"",
       true, {{false, 0}}, false, 32, {started, closed[0], closed[1]}},
      {"failed start: the system's error, no handles", u"C:\\Program Files\\ed.exe", u"", false,
       0, u"", false, {}, false, 2, {started}},
      {"look-up: its path cut at the first NUL", u"", u"", false, 42,
       std::u16string(u"C:\\V\\view.exe\0C:\\old.exe", 24), true, {{true, 0}}, true, 0,
       {"FindExecutable(C:\\my logs\\r.log)",
        "StartProcess(C:\\V\\view.exe, [C:\\V\\view.exe \"C:\\my logs\\r.log\" ], C:\\w, 5)",
        closed[0], closed[1]}},
      {"look-up failure: its code, nothing started", u"", u"", false, 31, u"", true, {}, false,
       31, {"FindExecutable(C:\\my logs\\r.log)"}},
      {"look-up value above 2^31 counts as negative", u"", u"", false, 0x80000000u, u"", true, {},
       false, 0x80000000u, {"FindExecutable(C:\\my logs\\r.log)"}},
      {"look-up value 32 is success", u"", u"", false, 32, u"C:\\v.exe", true, {{true, 0}}, true,
       0,
       {"FindExecutable(C:\\my logs\\r.log)",
        "StartProcess(C:\\v.exe, [C:\\v.exe \"C:\\my logs\\r.log\" ], C:\\w, 5)", closed[0],
        closed[1]}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    fake.lookUpCode = row.lookUpCode;
    fake.lookUpBuffer = row.lookUpBuffer;
    fake.startSucceeds = row.startSucceeds;
    fake.exitCodes = row.exitCodes;
    FakeEditorScope scope(fake);
    // No row expects this value, so a path that returns without setting the exit code is caught.
    std::uint32_t exitCode = 12345;
    EXPECT_EQ(RunAndWait(file, exitCode, row.program, row.arguments, u"C:\\w", row.hide,
                         kInfiniteTimeout),
              row.result);
    EXPECT_EQ(exitCode, row.exitCode);
    EXPECT_EQ(fake.Calls({"FindExecutable", "StartProcess", "CloseHandle"}), row.calls);
  }
}

// The loop asks, sleeps 25 and only then checks the time, so even a time-out of 0 costs one sleep.
// Time is up when more than the time-out has passed: with 50, the elapsed 25 and 50 go on and 75
// ends it after three sleeps.
TEST(WaitForProcessEnd, PollsUntilEndFailureOrTimeout) {
  struct Row {
    const char* name;
    // Two rows start just below the top of the 32-bit tick count. 0xFFFFFFF0 wraps in the first
    // sleep, 0xFFFFFF00 in the eleventh (11 * 25 = 275, more than 256), so a plain comparison of
    // ticks would go wrong there.
    std::uint32_t startTick;
    std::uint32_t timeout;
    int runningAsks;  // -1: runs for ever
    bool queryFails;
    bool result;
    int sleeps;
  };
  const Row rows[] = {
      {"ended at the first ask: no sleep", 1000, 100, 0, false, true, 0},
      {"ended after two polls", 1000, kInfiniteTimeout, 2, false, true, 2},
      {"the query fails", 1000, kInfiniteTimeout, 0, true, false, 0},
      {"time-out 0: one ask, one sleep", 1000, 0, -1, false, false, 1},
      {"time-out across the tick count's wrap", 0xFFFFFFF0u, 50, -1, false, false, 3},
      {"time-out -1 never expires, even across the wrap", 0xFFFFFF00u, kInfiniteTimeout, 500,
       false, true, 500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    fake.tick = row.startTick;
    if (row.queryFails) {
      fake.exitCodes = {{false, 0}};
    } else if (row.runningAsks < 0) {
      // A thousand answers stand for "for ever": the rows with -1 stop after at most three sleeps,
      // so the end is out of reach.
      fake.RunFor(1000, 0);
    } else {
      fake.RunFor(row.runningAsks, 0);
    }
    FakeEditorScope scope(fake);
    EXPECT_EQ(WaitForProcessEnd(FakeEditorServices::kProcess, row.timeout), row.result);
    EXPECT_EQ(fake.Count("Sleep"), row.sleeps);
    for (const std::string& call : fake.Calls({"Sleep"})) EXPECT_EQ(call, "Sleep(25)");
  }
}

// ---------------------------------------------------------------------------
// ForceForegroundWindow
// ---------------------------------------------------------------------------

TEST(ForceForegroundWindow, Paths) {
  // The thread ids follow from the window handles, 1000 + 7 for the target and 1000 + 5 for the
  // window in front. The target's thread is named first, and detaching must name the same pair in
  // the same order.
  const std::string attach = "AttachThreadInput(1007, 1005, attach)";
  const std::string detach = "AttachThreadInput(1007, 1005, detach)";
  struct Row {
    const char* name;
    bool iconic;
    platform::WindowHandle foreground;
    // Platform, major and minor version. By the rows {2, 5, 0}, {2, 10, 0} and {1, 4, 10} have the
    // foreground lock, while {2, 4, 0} and {1, 4, 0} do not and skip both the attaching and the
    // time-out.
    platform::OsVersion version;
    bool attachSucceeds;
    bool lockHolds;
    // Keeps the other window in front whatever is tried. The result must then be false: it comes
    // from a last look at the foreground window, not from what the calls returned.
    bool refuseForeground;
    Calls calls;
    bool result;
  };
  const Row rows[] = {
      {"already in front: nothing else called", false, 7, {2, 10, 0}, true, true, false,
       {"IsIconic(7)", "GetForegroundWindow()"}, true},
      {"minimised: restored first", true, 7, {2, 10, 0}, true, true, false,
       {"IsIconic(7)", "ShowWindow(7, 9)", "GetForegroundWindow()"}, true},
      {"attach succeeds: the lock time-out untouched", false, 5, {2, 5, 0}, true, true, false,
       {"IsIconic(7)", "GetForegroundWindow()", "Version()", "GetForegroundWindow()",
        "WindowThread(5)", "WindowThread(7)", attach, "BringWindowToTop(7)",
        "SetForegroundWindow(7)", detach, "GetForegroundWindow()", "GetForegroundWindow()"},
       true},
      {"attach fails: time-out lowered and restored", false, 5, {2, 10, 0}, false, true, false,
       {"IsIconic(7)", "GetForegroundWindow()", "Version()", "GetForegroundWindow()",
        "WindowThread(5)", "WindowThread(7)", attach, "GetLockTimeout()", "SetLockTimeout(0)",
        "BringWindowToTop(7)", "SetForegroundWindow(7)", "SetLockTimeout(200000)",
        "GetForegroundWindow()"},
       true},
      {"attached but still behind: the time-out path as well", false, 5, {1, 4, 10}, true, true,
       true,
       {"IsIconic(7)", "GetForegroundWindow()", "Version()", "GetForegroundWindow()",
        "WindowThread(5)", "WindowThread(7)", attach, "BringWindowToTop(7)",
        "SetForegroundWindow(7)", detach, "GetForegroundWindow()", "GetLockTimeout()",
        "SetLockTimeout(0)", "BringWindowToTop(7)", "SetForegroundWindow(7)",
        "SetLockTimeout(200000)", "GetForegroundWindow()"},
       false},
      {"NT 4 has no lock: raised directly", false, 5, {2, 4, 0}, false, false, false,
       {"IsIconic(7)", "GetForegroundWindow()", "Version()", "BringWindowToTop(7)",
        "SetForegroundWindow(7)", "GetForegroundWindow()"},
       true},
      {"Windows 95 has no lock either", false, 5, {1, 4, 0}, false, false, false,
       {"IsIconic(7)", "GetForegroundWindow()", "Version()", "BringWindowToTop(7)",
        "SetForegroundWindow(7)", "GetForegroundWindow()"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeEditorServices fake;
    if (row.iconic) fake.iconic.insert(7);
    fake.foreground = row.foreground;
    fake.version = row.version;
    fake.attachSucceeds = row.attachSucceeds;
    fake.lockHolds = row.lockHolds;
    fake.refuseForeground = row.refuseForeground;
    FakeEditorScope scope(fake);
    EXPECT_EQ(ForceForegroundWindow(7), row.result);
    EXPECT_EQ(fake.calls, row.calls);
    // The lock time-out is a setting of the whole system, so it must be back at its old value on
    // every path, including the one where raising the window fails.
    EXPECT_EQ(fake.lockTimeout, 200000u);
    // Only the minimised row put the window in this set; there its being empty shows that
    // ShowWindow took effect before the early return for a window already in front.
    EXPECT_TRUE(fake.iconic.empty());
  }
}
