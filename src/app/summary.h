// The end of a run: the summary on the console and in the result list, the
// result log file, and the offer to open it in an editor.
//
// Error contract: every failure while the log is saved, the question is
// asked or the editor is started ends in a beep and the message that the log
// could not be saved; the run then ends normally. ReportSummary raises
// nothing of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends and prints the summary, then saves the result log.
void ReportSummary();

// Saves the result list as the result log and asks whether to open it; does
// nothing when no file was listed, except in check mode (/P), where a log
// named with /E is written on every run.
void SaveResultLog();

// The bytes of the result log: every line ended by CR LF, in the given code
// page, led by EF BB BF when that code page is UTF-8.
std::string EncodeResultLog(const std::vector<std::u16string>& lines, std::uint32_t codePage);
