#include "json/messages.h"

#include <array>
#include <charconv>
#include <cmath>

namespace json::detail {
namespace {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 2) {
    out.append("`").append(names[0]).append("` or `").append(names[1]).append("`");
    return out;
  }
  if (names.size() > 2) out.append("one of ");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append("`").append(names[i]).append("`");
  }
  return out;
}

void append_code_point_escape(std::string& out, std::uint32_t code_point) {
  std::array<char, 8> hex{};
  const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), code_point, 16).ptr;
  out.append("\\u{").append(hex.data(), end).append("}");
}

}  // namespace

std::string found_float(double value) {
  if (std::isnan(value)) return "floating point `NaN`";
  if (std::isinf(value)) return value > 0 ? "floating point `inf`" : "floating point `-inf`";
  // The shortest round-trip digits come in scientific form ("d.ddde+XX"); they are laid out in
  // plain decimal notation, padded with zeros, as a whole number would be counted.
  std::array<char, 32> scientific{};
  const auto end = std::to_chars(scientific.data(), scientific.data() + scientific.size(), value,
                                 std::chars_format::scientific)
                       .ptr;
  const std::string_view text(scientific.data(), static_cast<std::size_t>(end - scientific.data()));
  const auto e = text.find('e');
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  std::string out = "floating point `";
  if (std::signbit(value)) out.push_back('-');
  if (exponent < 0) {
    out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      out.append(digits).append(whole - digits.size(), '0').append(".0");
    } else {
      out.append(digits, 0, whole).append(".").append(digits, whole);
    }
  }
  out.push_back('`');
  return out;
}

std::string found_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string found_signed(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string found_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\0':
        out.append("\\0");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case '"':
        out.append("\\\"");
        continue;
      case '\\':
        out.append("\\\\");
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_code_point_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 control characters are not printable either.
      append_code_point_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
  return out;
}

std::string invalid_type(std::string_view found, std::string_view need) {
  std::string out = "invalid type: ";
  out.append(found).append(", expected ").append(need);
  return out;
}

std::string invalid_value(std::string_view found, std::string_view need) {
  std::string out = "invalid value: ";
  out.append(found).append(", expected ").append(need);
  return out;
}

std::string unknown_field(std::string_view name, std::span<const std::string_view> declared) {
  std::string out = "unknown field `";
  out.append(name).append("`, ");
  if (declared.empty()) return out.append("there are no fields");
  return out.append("expected ").append(one_of(declared));
}

std::string unknown_variant(std::string_view word, std::span<const std::string_view> declared) {
  std::string out = "unknown variant `";
  out.append(word).append("`, ");
  if (declared.empty()) return out.append("there are no variants");
  return out.append("expected ").append(one_of(declared));
}

std::string duplicate_field(std::string_view name) {
  std::string out = "duplicate field `";
  return out.append(name).append("`");
}

std::string missing_field(std::string_view name) {
  std::string out = "missing field `";
  return out.append(name).append("`");
}

}  // namespace json::detail
