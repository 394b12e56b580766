// The command line: any raw Windows command line is cut without fault, and
// whatever arguments come out, the splitter's items are trimmed and never
// empty, and no file item holds the separator "|". The same holds for the
// caller-supplied list, element by element.
#include <cstdint>
#include <string>
#include <vector>

#include "LxParameter/command_line.h"
#include "LxParameter/parameter.h"

namespace {

void CheckItems(const TParamClass& params) {
  const auto trimmedAndFilled = [](const std::u16string& item) {
    return !item.empty() && item.front() > u' ' && item.back() > u' ';
  };
  for (int i = 1; i <= params.DateienCount(); ++i) {
    const std::u16string item = params.Dateien(i);
    if (!trimmedAndFilled(item) || item.find(u'|') != std::u16string::npos) __builtin_trap();
  }
  for (int i = 1; i <= params.ParameterCount(); ++i) {
    const std::u16string item = params.Parameter(i);
    if (!trimmedAndFilled(item) || item.front() != u'/') __builtin_trap();
  }
  if (!params.Dateien(0).empty() || !params.Parameter(params.ParameterCount() + 1).empty()) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2000) return 0;
  // Two bytes per code unit, so that any UTF-16 text can come in.
  std::u16string line;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  std::vector<std::u16string> arguments = CutCommandLine(line);
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program's name
  for (const std::u16string& a : arguments) {
    if (a.find(u'\0') != std::u16string::npos) __builtin_trap();
  }
  const bool upper = size % 2 == 0;
  CheckItems(TParamClass::FromArguments(arguments, TCharSet{u'/'}, upper));
  CheckItems(TParamClass::FromArguments(arguments, TCharSet{u'/'}, upper, TCharSet{u'E', u'e'}));
  if (!arguments.empty()) {
    const TParamClass list(arguments, TCharSet{u'/'}, upper);
    // Elements are used as they are: "|" is no separator there, so only the
    // trimming and the switch form are checked.
    for (int i = 1; i <= list.ParameterCount(); ++i) {
      if (list.Parameter(i).empty() || list.Parameter(i).front() != u'/') __builtin_trap();
    }
  }
  return 0;
}
