#include "LxParameter/command_line.h"

#include <algorithm>

#include "platform/process.h"

std::vector<std::u16string> CutCommandLine(std::u16string_view Line) {
  const std::size_t end = std::min(Line.size(), Line.find(u'\0'));
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < end && Line[i] <= u' ') ++i;
      if (i + 1 < end && Line[i] == u'"' && Line[i + 1] == u'"') {
        i += 2;
      } else {
        break;
      }
    }
    std::u16string argument;
    while (i < end && Line[i] > u' ') {
      if (Line[i] == u'"') {
        ++i;
        while (i < end && Line[i] != u'"') argument.push_back(Line[i++]);
        if (i < end) ++i;  // the closing quote
      } else {
        argument.push_back(Line[i++]);
      }
    }
    // Only the end of the line leaves an argument empty: a quote pair in
    // front of one is skipped above, and a lone quote runs to the end.
    if (argument.empty()) break;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::u16string> CommandLineArguments() {
  platform::ProcessCommandLine line = platform::CommandLine();
  if (!line.text) return std::move(line.arguments);
  std::vector<std::u16string> arguments = CutCommandLine(*line.text);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}
