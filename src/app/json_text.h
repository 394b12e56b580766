// The pieces of JSON the outputs write: strings of UTF-8 text, escaped by
// JSON's rules.
#pragma once

#include <string>
#include <string_view>

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped, everything else as it is.
std::string JsonString(std::string_view utf8);
// The same, appended to `out`.
void AppendJsonString(std::string& out, std::string_view utf8);
