// Whether downloaded bytes are UTF-8 text, and the decoder's description of the first fault.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace commands {

// None for well-formed UTF-8. Otherwise "invalid utf-8 sequence of {n} bytes from index {i}"
// (n: the length of the maximal ill-formed subpart, 1 to 3) or, when the bytes end inside a
// sequence, "incomplete utf-8 byte sequence from index {i}".
std::optional<std::string> utf8_fault(std::span<const std::uint8_t> bytes);

}  // namespace commands
