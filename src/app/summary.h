// The end of a run: the summary on the console and in the result list, the
// result log file, and the offer to open it.
#pragma once

#include <cstdint>
#include <string>

// Appends and prints the summary, then saves the result log.
void ReportSummary();

// The decimal digits of a count with a "." between groups of three.
std::u16string GroupThousands(std::int32_t count);
