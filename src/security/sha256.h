// SHA-256 (FIPS 180-4) of a buffer, in place, as lowercase hexadecimal text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace security {

std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace security
