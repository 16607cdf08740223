// Strict decoding of standard base64 (RFC 4648 section 4) for the harness's byte payloads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace harness {

// Padding is optional; any character outside the alphabet, misplaced padding or leftover bits
// make the text invalid (nullopt).
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace harness
