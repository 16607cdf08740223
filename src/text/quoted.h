// A text in double quotes, as JSON writes a string: the one quoting of every answer's text, of
// the JSON writer and of the runtime's panic texts.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Appends `text` in double quotes with '"', '\' and the control characters U+0000 to U+001F
// escaped as JSON escapes them; every other byte is copied as it is.
void append_quoted(std::string& out, std::string_view text);

}  // namespace text
