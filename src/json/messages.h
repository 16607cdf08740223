// The reader's message texts: how a found value, a list of names and a number are shown.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace json::detail {

// "floating point `1.5`": the shortest digits that read back as the same double, never an
// exponent, and ".0" after a whole number.
std::string found_float(double value);
// "integer `5`" / "integer `-5`".
std::string found_unsigned(std::uint64_t value);
std::string found_signed(std::int64_t value);
// "string \"abc\"": the text quoted and escaped as a debug string.
std::string found_string(std::string_view text);

std::string invalid_type(std::string_view found, std::string_view need);
std::string invalid_value(std::string_view found, std::string_view need);
std::string unknown_field(std::string_view name, std::span<const std::string_view> declared);
std::string unknown_variant(std::string_view word, std::span<const std::string_view> declared);
std::string duplicate_field(std::string_view name);
std::string missing_field(std::string_view name);

}  // namespace json::detail
