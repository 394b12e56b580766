// LxParameter: splits a command line into file items and switch items.
//
// The command-line arguments are joined into one text with "|" between them
// and cut again at every "|", so an argument holding "|" counts as two. Each
// element is then read character by character: a switch character (the
// caller's choice) starts a switch item that runs to the next switch
// character or to the end of the element; the text before an element's first
// switch character is at most one file item. Every item is trimmed and empty
// ones are dropped. The switch character stays in its item; the caller may
// have the second character of every switch item upper-cased, which makes
// switch letters case-insensitive for the user. The module knows nothing of
// the meaning of any switch.
//
// Where the switch character is also the path delimiter (POSIX "/"), a switch
// whose value is a path would be cut at every delimiter. The caller can name
// switch letters that take the rest of their element instead, switch
// characters and all (RestOfElementSwitches); given as arguments, such a
// switch takes the rest of its argument, so that "|" does not cut it either.
//
// Nothing here fails of its own: reads out of range give the empty string,
// an empty command line gives two empty lists.
#pragma once

#include <string>
#include <vector>

#include "LxParameter/char_set.h"

// Joins the arguments with "|": each trimmed, an empty one adding nothing,
// not even a separator; so the result may end in "|".
std::u16string JoinArguments(const std::vector<std::u16string>& Arguments);

// Text itself when not empty; otherwise the process's arguments joined.
std::u16string JoinCommandLine(const std::u16string& Text);

// The maximal runs of characters other than "|" in Text, untrimmed.
std::vector<std::u16string> SplitAtSeparator(const std::u16string& Text);

// Splits Text, or the joined command line when Text is empty, at "|".
std::vector<std::u16string> SplitParameterList(const std::u16string& Text);

class TParamClass {
 public:
  // Splits Parameters element by element (no splitting at "|"), or the
  // process's command line when Parameters is empty. Parameterzeichen holds
  // the switch characters; ParameterInGbS upper-cases the second character
  // of every switch item. A switch character followed by a member of
  // RestOfElementSwitches starts an item that runs to the element's end.
  TParamClass(const std::vector<std::u16string>& Parameters, TCharSet Parameterzeichen,
              bool ParameterInGbS, TCharSet RestOfElementSwitches = TCharSet());
  // Splits the given arguments exactly as if they were the command line,
  // except that a switch of RestOfElementSwitches takes the rest of its
  // argument whole, "|" included.
  static TParamClass FromArguments(const std::vector<std::u16string>& Arguments,
                                   TCharSet Parameterzeichen, bool ParameterInGbS,
                                   TCharSet RestOfElementSwitches = TCharSet());
  ~TParamClass();

  // The file item or switch item at a 1-based Index; empty out of range.
  std::u16string Dateien(int Index) const;
  std::u16string Parameter(int Index) const;
  int DateienCount() const { return static_cast<int>(FDateien.size()); }
  int ParameterCount() const { return static_cast<int>(FParameter.size()); }

 private:
  TParamClass() = default;
  void Clear();
  void Parse(const std::vector<std::u16string>& Elements, TCharSet Parameterzeichen,
             bool ParameterInGbS, TCharSet RestOfElementSwitches);

  std::vector<std::u16string> FDateien;
  std::vector<std::u16string> FParameter;
};
