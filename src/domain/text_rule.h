// The rule that every user-visible text of a theme passes, with a per-field maximum length.
#pragma once

#include <cstddef>
#include <string_view>

namespace domain {

// 1 to `max_chars` Unicode scalar values of well-formed UTF-8, no White_Space at either end, no
// C0 or C1 control character anywhere.
bool text_passes(std::string_view text, std::size_t max_chars);

}  // namespace domain
