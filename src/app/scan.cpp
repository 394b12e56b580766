#include "app/scan.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <thread>

#include "LxKonsole/konsole.h"
#include "app/excludes.h"
#include "app/file_list.h"
#include "app/output.h"
#include "app/progress.h"
#include "app/readers.h"
#include "app/results.h"
#include "app/run_files.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "detect/classify.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/list_entry.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

std::vector<std::u16string> SplitMasks(const std::u16string& inputMasks) {
  std::vector<std::u16string> masks;
  std::size_t start = 0;
  while (start <= inputMasks.size()) {
    std::size_t bar = inputMasks.find(u'|', start);
    if (bar == std::u16string::npos) bar = inputMasks.size();
    std::u16string mask = Trim(std::u16string_view(inputMasks).substr(start, bar - start));
    if (!mask.empty()) masks.push_back(std::move(mask));
    start = bar + 1;
  }
  return masks;
}

namespace {

// The walk under way: the directory it started in, which relative paths are
// reckoned from, the folder as the masks wrote it, which those paths begin
// with ("/" between names; empty for the start directory of the run), and
// the masks searched in each of its directories.
std::u16string StartPath;
std::u16string RelativeStart;
std::vector<std::u16string> Masks;
// An output wants the relative paths.
bool WantRelativePaths = false;

// A path below the start directory as the JSON output gives it: relative to
// the start, "/" between names.
std::u16string RelativePath(const std::u16string& path, std::size_t prefix) {
  // A file outside the start directory (a mask that names another folder
  // by an absolute path) keeps its full path.
  if (prefix > 0 && path.compare(0, prefix, StartPath) != 0) prefix = 0;
  std::u16string relative = path.substr(std::min(prefix, path.size()));
  if (platform::kPathDelimiter != u'/') {
    for (char16_t& c : relative) {
      if (c == platform::kPathDelimiter) c = u'/';
    }
  }
  return relative;
}

// The readers of the scan under way.
TReaders* Readers = nullptr;

// Hands a file to the readers, which check it and report it in turn.
void CheckAndReport(TFileResult result, std::shared_ptr<const platform::Directory> dir,
                    std::u16string nameInDir) {
  TReadJob job;
  job.directory = std::move(dir);
  job.nameInDirectory = std::move(nameInDir);
  job.result = std::move(result);
  Readers->Submit(std::move(job));
}

// The readers for one scan, as many as /T asks; every file handed over is
// reported when the scan ends, also when Esc ended it early.
class ScanReaders {
 public:
  ScanReaders() : readers_(Settings()) { Readers = &readers_; }
  ~ScanReaders() { Readers = nullptr; }
  void Finish() { readers_.Finish(); }

 private:
  static TReadSettings Settings() {
    WantRelativePaths = RelativePathsWanted();
    TReadSettings settings;
    settings.count = RunSettings.Readers > 0 ? RunSettings.Readers : DefaultReaderCount();
    settings.adaptive = RunSettings.Readers == 0;
    settings.facts = FactsWanted();
    settings.codePage = CodePageWanted();
    // The run's outputs are passed over by identity, as the readers open
    // them: any path may lead to them, a link, a hard link, "..".
    settings.passOver = OutputIdentities();
    settings.report = ReportFile;
    // The reports go out beside the walk where a processor is left for
    // them (after the scan's and one for each reader): on a warm tree of
    // many small files the scan's one thread is what the run waits for.
    // Not while the progress line is drawn, which counts the files
    // reported, on the scan's thread.
    const unsigned processors = std::thread::hardware_concurrency();
    settings.reportAside = !ProgressShown() && settings.count > 1 &&
                           processors >= static_cast<unsigned>(settings.count) + 2;
    return settings;
  }

  TReaders readers_;
};

// Polls for Esc before an entry is handled; true when the scan must end.
// A script's run (/P), and a run whose list comes on standard input, never
// reads the keyboard.
bool ScanStopped() {
  ProgressTick();
  if (RunSettings.Aborted || (KeyboardInUse() && EscapePressed())) RunSettings.Aborted = true;
  return RunSettings.Aborted;
}

// A name given with /I is passed over, and counted.
bool PassedOver(const std::u16string& name, std::int32_t& count) {
  if (RunSettings.Excludes.empty() || !IsExcluded(RunSettings.Excludes, name)) return false;
  ++count;
  return true;
}

// A plain file straight from the listing needs no existence tests; links
// and anything unusual take the full way.
bool IsPlainFile(const platform::DirEntry& entry) {
  return (entry.attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint |
                              platform::kAttrDevice)) == 0;
}

// `folder` is the mask's folder part, relative to the directory;
// `folderPath` the directory's path and that part.
void ExamineFile(const std::shared_ptr<platform::Directory>& dir, const std::u16string& folder,
                 const std::u16string& folderPath, const platform::DirEntry& entry) {
  if (PassedOver(entry.name, RunSettings.PassedOverFiles)) return;
  TFileResult result;
  result.path = folderPath + entry.name;
  if (WantRelativePaths && RelativeStart.empty() && platform::kPathDelimiter == u'/') {
    // The path less the start directory, or whole outside it: its end.
    const bool below = folderPath.compare(0, StartPath.size(), StartPath) == 0;
    result.relativeTail = result.path.size() - (below ? StartPath.size() : 0);
  } else if (WantRelativePaths) {
    result.relative = RelativeStart + RelativePath(folderPath, StartPath.size()) + entry.name;
  }
  if (!platform::IsJoinableName(entry.name)) {
    // Joined into a path, "..\outside.txt" would name another file: Fehler
    // under the name as listed, never opened.
    TReadJob job;
    job.result = std::move(result);
    job.namesNoFile = true;
    Readers->Submit(std::move(job));
    return;
  }
  // Links and anything unusual take the full way.
  if (IsPlainFile(entry)) {
    CheckAndReport(std::move(result), dir, folder + entry.name);
  } else {
    CheckAndReport(std::move(result), nullptr, std::u16string());
  }
}

// A mask may name a folder ("sub\*.txt", "..\docs\*.txt"): the search runs
// there, so the names found belong to that folder, not to the directory.
std::u16string MaskFolder(const std::u16string& mask) {
  const std::size_t last = mask.rfind(platform::kPathDelimiter);
  return last == std::u16string::npos ? std::u16string() : mask.substr(0, last + 1);
}

void ScanFiles(const std::shared_ptr<platform::Directory>& dir) {
  for (const std::u16string& mask : Masks) {
    platform::DirectorySearch search;
    if (search.Start(*dir, mask)) {
      const std::u16string folder = MaskFolder(mask);
      const std::u16string folderPath = dir->Path() + folder;
      platform::DirEntry entry;
      while (search.Next(entry)) {
        // The file search hands out files only; directories are not entries
        // of it and so are not polled for.
        if (entry.attributes & platform::kAttrDirectory) continue;
        if (ScanStopped()) break;
        ExamineFile(dir, folder, folderPath, entry);
      }
    }
    if (RunSettings.Aborted) return;
  }
}

// One directory of the walk: the subdirectories it has still to enter, last
// one first.
struct PendingDirectory {
  std::shared_ptr<platform::Directory> directory;
  std::vector<platform::DirEntry> subdirectories;
};

// Searches the files of a directory entered by the walk and leaves it with
// the subdirectories still to enter.
PendingDirectory Enter(std::shared_ptr<platform::Directory> dir) {
  ProgressFolder(dir->Path());
  ScanFiles(dir);
  PendingDirectory pending{std::move(dir), {}};
  if (!RunSettings.Aborted) {
    pending.subdirectories = pending.directory->TakeSubdirectories();
    std::reverse(pending.subdirectories.begin(), pending.subdirectories.end());
  }
  return pending;
}

// One walk of a run: the directory it starts in and the masks it searches
// with.
struct Walk {
  std::shared_ptr<platform::Directory> start;
  std::u16string folder;   // full; empty for the start directory of the run
  std::u16string written;  // the folder as the first of its masks wrote it
  std::vector<std::u16string> masks;
};

// The walks of a run: the start directory with every mask that names no
// folder in full, then each folder that masks name in full (Windows:
// "C:\abs\*.txt", "\\server\share\*.txt") with the masks of the names in
// it, in the order the masks first name them.
std::vector<Walk> PlanWalks(const std::shared_ptr<platform::Directory>& start) {
  std::vector<Walk> walks;
  for (const std::u16string& mask : SplitMasks(RunSettings.InputMasks)) {
    platform::AnchoredMask anchored = platform::AnchorMask(mask);
    auto walk = std::find_if(walks.begin(), walks.end(),
                             [&](const Walk& w) { return w.folder == anchored.folder; });
    if (walk == walks.end()) {
      auto directory = anchored.folder.empty() ? start : platform::Directory::Open(anchored.folder);
      walks.push_back(Walk{std::move(directory), anchored.folder,
                           RelativePath(anchored.written, 0), {}});
      walk = std::prev(walks.end());
    }
    walk->masks.push_back(anchored.folder.empty() ? mask : anchored.names);
  }
  walks.erase(std::remove_if(walks.begin(), walks.end(), [](const Walk& w) { return !w.start; }),
              walks.end());
  return walks;
}

void BeginWalk(const Walk& walk) {
  StartPath = walk.start->Path();
  RelativeStart = walk.written;
  Masks = walk.masks;
}

void WalkTree(const std::shared_ptr<platform::Directory>& dir) {
  // Every directory is entered once, by its identity, however many links
  // lead to it: the first path in walk order stands for it. Only that keeps
  // a tree of links that lead to each other (or /proc, where every process
  // links back to "/") finite.
  std::set<platform::DirectoryId> entered;
  if (const auto id = dir->Identity()) entered.insert(*id);
  // Pre-order without recursion, so that the depth of a tree is bounded by
  // the system's limits and never by the stack.
  std::vector<PendingDirectory> stack;
  stack.push_back(Enter(dir));
  while (!stack.empty() && !RunSettings.Aborted) {
    PendingDirectory& top = stack.back();
    if (top.subdirectories.empty()) {
      stack.pop_back();
      continue;
    }
    if (ScanStopped()) break;
    const platform::DirEntry entry = std::move(top.subdirectories.back());
    top.subdirectories.pop_back();
    if (PassedOver(entry.name, RunSettings.PassedOverDirectories)) continue;
    std::shared_ptr<platform::Directory> child = top.directory->OpenSubdirectory(entry);
    if (!child) continue;  // cannot be listed: passed over
    if (const auto id = child->Identity()) {
      if (!entered.insert(*id).second) continue;
    }
    stack.push_back(Enter(std::move(child)));
  }
}

}  // namespace

void ScanDirectory(const std::shared_ptr<platform::Directory>& dir) {
  if (!dir) return;
  ScanReaders readers;
  for (const Walk& walk : PlanWalks(dir)) {
    if (RunSettings.Aborted) break;
    BeginWalk(walk);
    ProgressFolder(walk.start->Path());
    ScanFiles(walk.start);
  }
  readers.Finish();
}

void ScanTree(const std::shared_ptr<platform::Directory>& dir) {
  if (!dir) return;
  ScanReaders readers;
  for (const Walk& walk : PlanWalks(dir)) {
    if (RunSettings.Aborted) break;
    BeginWalk(walk);
    WalkTree(walk.start);
  }
  readers.Finish();
}

void ScanDirectory(const std::u16string& dir) { ScanDirectory(platform::Directory::Open(dir)); }

void ScanTree(const std::u16string& dir) { ScanTree(platform::Directory::Open(dir)); }

namespace {

// The names of a list entry's path, each of which /I is held against.
bool AnyNamePassedOver(const std::u16string& entry) {
  if (RunSettings.Excludes.empty()) return false;
  std::size_t start = 0;
  while (start <= entry.size()) {
    std::size_t end = start;
    while (end < entry.size() && entry[end] != u'/' && !platform::IsNamePartBoundary(entry[end])) {
      ++end;
    }
    if (end > start && IsExcluded(RunSettings.Excludes, entry.substr(start, end - start))) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool MatchesAMask(const std::u16string& name, const std::vector<std::u16string>& masks) {
  for (const std::u16string& mask : masks) {
    if (platform::NameMatchesMask(name, mask)) return true;
  }
  return false;
}

void ExamineListEntry(const TListEntry& entry, const std::vector<std::u16string>& masks,
                      const std::u16string& currentDirectory) {
  const platform::ListEntryPath where =
      platform::ResolveListEntry(entry.text, currentDirectory, entry.fromUtf16);
  const std::u16string name = platform::FileNamePart(where.shown);
  ProgressFolder(where.shown.substr(0, where.shown.size() - name.size()));
  if (!MatchesAMask(name, masks)) return;
  if (AnyNamePassedOver(entry.text)) {
    ++RunSettings.PassedOverFiles;
    return;
  }
  // A directory in a list (git lists a submodule so) is passed over.
  if (where.namesAFile) {
    const platform::Attributes attributes = platform::ReadAttributes(where.open);
    if (attributes.valid && (attributes.bits & platform::kAttrDirectory)) {
      ++RunSettings.PassedOverDirectories;
      return;
    }
  }
  TReadJob job;
  job.result.path = where.shown;
  if (WantRelativePaths) {
    job.result.relative = RelativePath(entry.text, 0);
    job.result.relativeIsListed = !where.namesAFile;
  }
  job.openPath = where.open;
  job.namesNoFile = !where.namesAFile;
  Readers->Submit(std::move(job));
}

}  // namespace

bool ScanList(platform::StreamInput& list) {
  const std::vector<std::u16string> masks = SplitMasks(RunSettings.InputMasks);
  const std::u16string currentDirectory = platform::CurrentDirectory();
  ScanReaders readers;
  TFileListReader reader;
  static char buffer[64 * 1024];
  bool read = true;
  TListEntry entry;
  while (!ScanStopped()) {
    if (reader.Next(entry)) {
      ExamineListEntry(entry, masks, currentDirectory);
      continue;
    }
    if (reader.Done()) break;
    std::size_t got = 0;
    if (list.Read(buffer, sizeof buffer, got) != platform::SysError::kNone) {
      // What was read whole is still checked.
      read = false;
      reader.BreakOff();
      continue;
    }
    if (got == 0) {
      reader.End();
    } else {
      reader.Feed(std::string_view(buffer, got));
    }
  }
  readers.Finish();
  return read;
}

void ScanEntries(const std::vector<std::u16string>& entries) {
  const std::vector<std::u16string> masks = SplitMasks(RunSettings.InputMasks);
  const std::u16string currentDirectory = platform::CurrentDirectory();
  ScanReaders readers;
  for (const std::u16string& text : entries) {
    if (ScanStopped()) break;
    ExamineListEntry(TListEntry{text, false}, masks, currentDirectory);
  }
  readers.Finish();
}
