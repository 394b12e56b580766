// Undoing the quoting of a Windows command line, for the POSIX editor
// services: the launcher above the seam quotes an operand that holds a blank
// in double quotes and doubles the quotes inside (QuoteIfSpaced); here that
// text becomes a plain argument again, to be handed to execv without a shell.
//
// Only the launcher's own quoting is undone. Backslashes are ordinary
// characters (there is no escape), only U+0020 separates operands, and
// quotes are taken away only around a text that holds a blank, since the
// launcher puts them nowhere else: a name without a blank passes as it is,
// quotes and all. For one operand this gives back exactly what was quoted.
// Where several quoted operands are joined into one command line, two are
// ambiguous by the nature of that quoting: an empty operand leaves no trace,
// and an operand without a blank that begins with a quote can pair with a
// later one that ends with a quote, as `"a b"` reads the same either way.
//
// Error contract: none. These are pure functions over text; quoting that
// does not close or is followed by more than a blank is not an error, the
// text is then taken as it stands.
//
// Valid on any POSIX system; nothing here touches the system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::posix {

// One whole operand, unquoted; an operand that is not quoted as a whole
// comes back as it is.
std::u16string Unquote(const std::u16string& operand);

// A command line split into its operands, each unquoted; runs of blanks
// separate them, and blanks at either end count for nothing.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

}  // namespace platform::posix
