/*
 * Sorts argument text into file items and switch items in stages: arguments are trimmed, cut at
 * "|" into elements, and the elements go to Parse, which alone decides what is a file and what is
 * a switch. The public constructor skips the cutting for a list it is given and falls back on the
 * process's command line for an empty one. FromArguments starts from the private default
 * constructor instead, so an empty list stays empty. Parse clears both lists before filling them;
 * afterwards they are read by 1-based index.
 */
#include "LxParameter/parameter.h"

#include "LxParameter/command_line.h"
#include "common/ustring.h"
#include "platform/text.h"

namespace {

constexpr char16_t kSeparator = u'|';

std::u16string ItemAt(const std::vector<std::u16string>& items, int index) {
  // The range is tested on the signed index, before 1 is subtracted and the result becomes
  // unsigned; index 0 would otherwise wrap to a huge position.
  if (index < 1 || index > static_cast<int>(items.size())) return std::u16string();
  return items[static_cast<std::size_t>(index - 1)];
}

}  // namespace

std::u16string JoinArguments(const std::vector<std::u16string>& Arguments) {
  std::u16string joined;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    const std::u16string argument = Trim(Arguments[i]);
    if (argument.empty()) continue;
    joined += argument;
    // The test looks at the position, not at whether a later argument has text: {"a", " "} gives
    // "a|". SplitAtSeparator drops the empty end again.
    if (i + 1 < Arguments.size()) joined.push_back(kSeparator);
  }
  return joined;
}

std::u16string JoinCommandLine(const std::u16string& Text) {
  if (!Text.empty()) return Text;
  return JoinArguments(CommandLineArguments());
}

std::vector<std::u16string> SplitAtSeparator(const std::u16string& Text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // Counts the starts of runs, so that the reserve is exact: "a||b|" gives 2.
    if (Text[i] != kSeparator && (i == 0 || Text[i - 1] == kSeparator)) ++count;
  }
  std::vector<std::u16string> pieces;
  pieces.reserve(count);
  std::size_t begin = 0;
  while (begin < Text.size()) {
    std::size_t end = Text.find(kSeparator, begin);
    if (end == std::u16string::npos) end = Text.size();
    if (end > begin) pieces.push_back(Text.substr(begin, end - begin));
    begin = end + 1;
  }
  return pieces;
}

std::vector<std::u16string> SplitParameterList(const std::u16string& Text) {
  return SplitAtSeparator(Text.empty() ? JoinCommandLine(Text) : Text);
}

TParamClass::TParamClass(const std::vector<std::u16string>& Parameters,
                         TCharSet Parameterzeichen, bool ParameterInGbS,
                         TCharSet RestOfElementSwitches) {
  if (Parameters.empty()) {
    Parse(SplitParameterList(std::u16string()), Parameterzeichen, ParameterInGbS,
          RestOfElementSwitches);
  } else {
    Parse(Parameters, Parameterzeichen, ParameterInGbS, RestOfElementSwitches);
  }
}

TParamClass TParamClass::FromArguments(const std::vector<std::u16string>& Arguments,
                                       TCharSet Parameterzeichen, bool ParameterInGbS,
                                       TCharSet RestOfElementSwitches) {
  // Not through the public constructor: arguments that join to nothing must
  // give no items, not the process's own command line.
  // Joining with "|" and cutting at every "|" gives each argument's pieces
  // in turn. A switch that takes the rest of its element takes the rest of
  // its argument, "|" included: it holds a path, and a path may hold one.
  std::vector<std::u16string> elements;
  for (const std::u16string& argument : Arguments) {
    const std::u16string trimmed = Trim(argument);
    std::size_t rest = std::u16string::npos;
    // Finds the first switch character followed by a rest-of-element letter. With "/" and "E",
    // "a|b/Ex|y" gives rest 3: "a" and "b" are cut apart, "/Ex|y" stays whole. Without a match
    // rest is npos and the whole argument is cut.
    for (std::size_t i = 0; i + 1 < trimmed.size() && rest == std::u16string::npos; ++i) {
      if (Parameterzeichen.Contains(trimmed[i]) && RestOfElementSwitches.Contains(trimmed[i + 1])) {
        rest = i;
      }
    }
    for (std::u16string& piece : SplitAtSeparator(trimmed.substr(0, rest))) {
      elements.push_back(std::move(piece));
    }
    if (rest != std::u16string::npos) elements.push_back(trimmed.substr(rest));
  }
  TParamClass params;
  params.Parse(elements, Parameterzeichen, ParameterInGbS, RestOfElementSwitches);
  return params;
}

TParamClass::~TParamClass() { Clear(); }

std::u16string TParamClass::Dateien(int Index) const { return ItemAt(FDateien, Index); }

std::u16string TParamClass::Parameter(int Index) const { return ItemAt(FParameter, Index); }

void TParamClass::Clear() {
  FDateien.clear();
  FParameter.clear();
}

void TParamClass::Parse(const std::vector<std::u16string>& Elements, TCharSet Parameterzeichen,
                        bool ParameterInGbS, TCharSet RestOfElementSwitches) {
  Clear();
  if (Elements.empty()) return;
  for (const std::u16string& element : Elements) {
    std::u16string collected;
    bool isSwitch = false;
    // Closes the item collected so far. Blanks alone are not stored and stay in collected, where
    // they are trimmed off the front of the next item.
    auto AddItem = [&] {
      std::u16string item = Trim(collected);
      if (item.empty()) return;
      if (isSwitch) {
        if (ParameterInGbS && item.size() >= 2) {
          const std::u16string upper = platform::UpperCase(item.substr(1, 1));
          // Only the first unit of the upper-cased text is taken, so the item keeps its length.
          if (!upper.empty()) item[1] = upper[0];
        }
        FParameter.push_back(std::move(item));
      } else {
        FDateien.push_back(std::move(item));
      }
      collected.clear();
    };
    for (std::size_t i = 0; i < element.size(); ++i) {
      const char16_t c = element[i];
      if (Parameterzeichen.Contains(c)) {
        // The item before the switch character must be closed while isSwitch still describes it:
        // in "a/b" this stores "a" as a file, and only then does the flag turn true, for the rest
        // of the element.
        AddItem();
        isSwitch = true;
        // Compared before any upper-casing, so the set must hold both cases of a letter to accept
        // both. With "E" in it "/Ea/b" is one item, otherwise "/Ea" and "/b". The break leads to
        // the closing AddItem.
        if (i + 1 < element.size() && RestOfElementSwitches.Contains(element[i + 1])) {
          collected.append(element, i, std::u16string::npos);
          break;
        }
      }
      collected.push_back(c);
    }
    AddItem();
  }
}
