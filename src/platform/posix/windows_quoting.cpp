// POSIX: undoing the Windows quoting of the launcher's operands
// (windows_quoting.h). Valid on any POSIX system; plain text work only.
#include "platform/posix/windows_quoting.h"

namespace platform::posix {

namespace {

// Reads a quoted operand starting at text[pos] == '"': doubled quotes stand
// for one, a single quote ends it, and a blank or the end must follow. True
// with the text inside and `pos` after the closing quote.
bool ReadQuoted(std::u16string_view text, std::size_t& pos, std::u16string& inside) {
  inside.clear();
  std::size_t i = pos + 1;
  for (;;) {
    if (i >= text.size()) return false;
    if (text[i] == u'"') {
      if (i + 1 < text.size() && text[i + 1] == u'"') {
        inside += u'"';
        i += 2;
        continue;
      }
      if (i + 1 < text.size() && text[i + 1] != u' ') return false;
      pos = i + 1;
      return true;
    }
    inside += text[i++];
  }
}

// The operand at text[pos], up to the next blank that is not inside its
// quotes. Quotes are taken away only where the launcher can have put them:
// around a text that holds a blank. A name without a blank passes as it is,
// quotes and all.
std::u16string ReadOperand(std::u16string_view text, std::size_t& pos) {
  if (text[pos] == u'"') {
    std::size_t after = pos;
    std::u16string inside;
    if (ReadQuoted(text, after, inside) && inside.find(u' ') != std::u16string::npos) {
      pos = after;
      return inside;
    }
  }
  std::size_t end = text.find(u' ', pos);
  if (end == std::u16string_view::npos) end = text.size();
  std::u16string bare(text.substr(pos, end - pos));
  pos = end;
  return bare;
}

}  // namespace

std::u16string Unquote(const std::u16string& operand) {
  if (operand.empty()) return operand;
  std::size_t pos = 0;
  std::u16string text = ReadOperand(operand, pos);
  return pos == operand.size() ? text : operand;
}

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> words;
  std::size_t pos = 0;
  for (;;) {
    while (pos < line.size() && line[pos] == u' ') ++pos;
    if (pos == line.size()) return words;
    words.push_back(ReadOperand(line, pos));
  }
}

}  // namespace platform::posix
