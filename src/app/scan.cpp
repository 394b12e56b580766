#include "app/scan.h"

#include "LxKonsole/konsole.h"
#include "app/run_settings.h"
#include "common/ustring.h"
#include "detect/classify.h"
#include "platform/platform.h"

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

// Control characters a POSIX name can hold: C0 (the only ones Windows names
// can hold too), DEL and C1, which holds a one-byte CSI (U+009B), also as a
// raw byte of a name that is no UTF-8 (U+DC80 to U+DC9F give back the bytes
// 0x80 to 0x9F, which an 8-bit codeset reads as C1). Then the line and
// paragraph separators, where editors opened through xdg-open break a line,
// and the bidirectional embeddings, overrides and isolates, which make a
// shown line read otherwise than its bytes. Windows shows names with these
// as they are everywhere, so there the line does too.
bool IsControlInName(char16_t c) {
  if (c < 0x20) return true;
  if (platform::kWin32PathRules) return false;
  return (c >= 0x7F && c <= 0x9F) || (c >= 0xDC80 && c <= 0xDC9F) ||
         c == 0x2028 || c == 0x2029 ||   // line and paragraph separator
         (c >= 0x202A && c <= 0x202E) ||  // LRE, RLE, PDF, LRO, RLO
         (c >= 0x2066 && c <= 0x2069);    // LRI, RLI, FSI, PDI
}

}  // namespace

std::u16string ResultLine(TCharsetKind kind, const std::u16string& path) {
  // One file, one line: a control character in a name (possible on POSIX)
  // would split the line, forge another, or steer the terminal.
  std::u16string shown = path;
  for (char16_t& c : shown) {
    if (IsControlInName(c)) c = u'?';
  }
  return FormatText(u"%s: \"%s\"", {KindNames[kind], shown});
}

namespace {

// How names compare when the result log is recognised: without regard to
// case where the file system does so (Windows), exactly where it does not.
std::u16string Comparable(const std::u16string& text) {
  return platform::kWin32PathRules ? platform::UpperCase(text) : text;
}

// The result log's full path and file name in comparable form, formed once
// per log name. The name alone rules out nearly every entry cheaply: an
// entry's full path is its directory's (already full) path and its name.
struct LogFileKey {
  std::u16string logName;
  std::u16string fullPath;
  std::u16string fileName;
};

const LogFileKey& CurrentLogFileKey() {
  static LogFileKey key;
  if (key.fullPath.empty() || key.logName != RunSettings.LogFileName) {
    key.logName = RunSettings.LogFileName;
    key.fullPath = Comparable(platform::FullPath(key.logName).path);
    key.fileName = FileNamePart(key.fullPath);
  }
  return key;
}

bool IsResultLog(const std::u16string& dir, const std::u16string& name) {
  if (RunSettings.LogFileName.empty()) return false;
  const LogFileKey& key = CurrentLogFileKey();
  if (name.size() != key.fileName.size() || Comparable(name) != key.fileName) return false;
  return Comparable(platform::FullPath(dir + name).path) == key.fullPath;
}

// Polls for Esc before an entry is handled; true when the scan must end.
bool ScanStopped() {
  if (RunSettings.Aborted || EscapePressed()) RunSettings.Aborted = true;
  return RunSettings.Aborted;
}

// A plain file straight from the listing needs no existence tests; links
// and anything unusual take the full way.
bool IsPlainFile(const platform::DirEntry& entry) {
  return (entry.attributes & (platform::kAttrDirectory | platform::kAttrReparsePoint |
                              platform::kAttrDevice)) == 0;
}

void ExamineFile(const std::u16string& dir, const platform::DirEntry& entry) {
  if (IsResultLog(dir, entry.name)) return;
  ++RunSettings.FilesChecked;
  const std::u16string path = dir + entry.name;
  const TCharsetKind kind = IsPlainFile(entry) ? ClassifyListedFile(path) : ClassifyFile(path);
  if (!RunSettings.FormatFilter.Contains(kind)) return;
  ++RunSettings.FilesListed;
  RunSettings.ResultLines->push_back(ResultLine(kind, path));
  if (kind == ckError) ++RunSettings.ErrorCount;
}

bool IsDotEntry(const std::u16string& name) { return name == u"." || name == u".."; }

// A mask may name a folder ("sub\*.txt", "..\docs\*.txt"): the search runs
// there, so the names found belong to that folder, not to Dir.
std::u16string MaskFolder(const std::u16string& dir, const std::u16string& mask) {
  const std::size_t last = mask.rfind(platform::kPathDelimiter);
  return last == std::u16string::npos ? dir : dir + mask.substr(0, last + 1);
}

void ScanDirectoryWith(const std::u16string& dir, platform::DirectoryCache& cache) {
  for (const std::u16string& mask : SplitMasks(RunSettings.InputMasks)) {
    platform::DirectorySearch search;
    if (search.Start(dir, mask, cache)) {
      const std::u16string folder = MaskFolder(dir, mask);
      platform::DirEntry entry;
      while (search.Next(entry)) {
        // The file search hands out files only; directories are not entries
        // of it and so are not polled for.
        if (entry.attributes & platform::kAttrDirectory) continue;
        if (ScanStopped()) break;
        ExamineFile(folder, entry);
      }
    }
    if (RunSettings.Aborted) return;
  }
}

void ScanTreeBelow(const std::u16string& dir, platform::DirectoryCache& cache,
                   std::vector<platform::DirectoryId>& ancestors) {
  ScanDirectoryWith(dir, cache);
  if (RunSettings.Aborted) return;

  platform::DirectorySearch search;
  if (!search.Start(dir, u"*.*", cache)) return;
  platform::DirEntry entry;
  while (search.Next(entry)) {
    if (ScanStopped()) break;
    if (!(entry.attributes & platform::kAttrDirectory) || IsDotEntry(entry.name)) continue;
    const std::u16string subdir = dir + entry.name + platform::kPathDelimiter;
    const std::optional<platform::DirectoryId> id = platform::IdentifyDirectory(subdir);
    if (id) {
      bool cycle = false;
      for (const platform::DirectoryId& a : ancestors) cycle = cycle || a == *id;
      if (cycle) continue;  // a link back up: its files were or will be seen
      ancestors.push_back(*id);
    }
    ScanTreeBelow(subdir, cache, ancestors);
    if (id) ancestors.pop_back();
  }
}

}  // namespace

void ScanDirectory(const std::u16string& dir) {
  platform::DirectoryCache cache;
  ScanDirectoryWith(dir, cache);
}

void ScanTree(const std::u16string& dir) {
  platform::DirectoryCache cache;
  std::vector<platform::DirectoryId> ancestors;
  if (const auto id = platform::IdentifyDirectory(dir)) ancestors.push_back(*id);
  ScanTreeBelow(dir, cache, ancestors);
}
