// The excludes (/I): names of files and directories that a scan passes
// over. Each is matched like a file mask (the platform's wildcard and case
// rules) against the name of every file before it is counted, and of every
// directory before a /V scan enters it. Without /I nothing is passed over.
#pragma once

#include <string>
#include <vector>

// True for the value of an /I: a name or mask, neither empty nor holding a
// path delimiter ("\" or "/"), as it names one entry, never a path.
bool IsValidExclude(const std::u16string& value);

// True when `name` matches one of the excludes; "." and ".." never do.
bool IsExcluded(const std::vector<std::u16string>& excludes, const std::u16string& name);

// The excludes for the settings block: ".git | node_modules".
std::u16string ExcludesText(const std::vector<std::u16string>& excludes);
