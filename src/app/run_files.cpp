/*
 * Builds one list of named files from RunSettings and works on it by file identity, so the
 * switches must have been read before. NamedFilesApart compares the entries in pairs and stops at
 * the first clash, while OutputIdentities keeps just the outputs for the scan to pass over.
 */
#include "app/run_files.h"

#include <optional>

#include "LxKonsole/konsole.h"
#include "app/help.h"
#include "app/run_settings.h"
#include "common/ustring.h"

std::vector<TNamedFile> NamedFiles() {
  std::vector<TNamedFile> files;
  if (RunSettings.ListOn) files.push_back({u"/L", RunSettings.ListFileName, false});
  if (!RunSettings.LogFileName.empty()) files.push_back({u"/E", RunSettings.LogFileName, true});
  if (RunSettings.JsonOn) files.push_back({u"/J", RunSettings.JsonFileName, true});
  for (const TReportRequest& report : RunSettings.Reports) {
    // With no file name, /J and a report both get an empty path and so both mean standard output:
    // redirected to a regular file they clash, on a terminal they do not.
    files.push_back({u"/R:" + report.format, report.fileName, true});
  }
  return files;
}

namespace {

// The file a named file is, or would be once written; nothing for one that
// is no regular file.
std::optional<platform::FileIdentity> Identify(const TNamedFile& file) {
  std::optional<platform::FileIdentity> identity =
      !file.path.empty() ? platform::IdentifyTarget(file.path)
      : file.output      ? platform::IdentifyStandardOutput()
                         : platform::IdentifyStandardInput();
  if (identity && !identity->regularFile) identity.reset();
  return identity;
}

}  // namespace

bool NamedFilesApart() {
  const std::vector<TNamedFile> files = NamedFiles();
  std::vector<std::optional<platform::FileIdentity>> identities;
  for (const TNamedFile& file : files) identities.push_back(Identify(file));
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      // Two empty optionals compare equal, so without the first test two streams on a terminal
      // would be refused as one file.
      if (!identities[i] || identities[i] != identities[j]) continue;
      ShowHelp(true);
      ConsoleWriteLn(FormatText(u"Die Parameter \"%s\" und \"%s\" passen nicht zusammen!",
                                {files[i].switchName, files[j].switchName}));
      return false;
    }
  }
  return true;
}

std::vector<platform::FileIdentity> OutputIdentities() {
  std::vector<platform::FileIdentity> identities;
  for (const TNamedFile& file : NamedFiles()) {
    // The list is input, so a scan that meets it still checks it.
    if (!file.output) continue;
    const std::optional<platform::FileIdentity> identity =
        file.path.empty() ? platform::IdentifyStandardOutput() : platform::IdentifyFile(file.path);
    if (identity && identity->regularFile) identities.push_back(*identity);
  }
  return identities;
}
