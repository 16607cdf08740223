/*
 * Parses a semantic version string into Version by consuming a string_view from the front: three
 * dot-separated numbers, then optional '-' pre-release and '+' build identifiers, and nothing
 * after them. Each helper advances `rest` past what it accepts. On failure it returns a message
 * naming the Part it was parsing, so the first fault ends the parse.
 */
#include "semver/semver.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace semver {
namespace {

enum class Part { Major, Minor, Patch, Pre, Build };

std::string_view name_of(Part part) {
  switch (part) {
    case Part::Major:
      return "major version number";
    case Part::Minor:
      return "minor version number";
    case Part::Patch:
      return "patch version number";
    case Part::Pre:
      return "pre-release identifier";
    case Part::Build:
      return "build metadata";
  }
  return "";
}

using Fault = error::Unexpected<std::string>;

Fault fault(std::string text) {
  return {std::move(text)};
}

// The character that starts `rest`, in single quotes; control characters are escaped so that
// the message stays on one line.
std::string quoted_first_char(std::string_view rest) {
  // The lead byte sets how many bytes a UTF-8 sequence takes, so 'é' (C3 A9) is quoted whole.
  // Continuation bytes count as 1, and the length is clamped to what remains. Callers always pass
  // a non-empty rest.
  const auto lead = static_cast<unsigned char>(rest.front());
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  std::string out = "'";
  if (lead < 0x20 || lead == 0x7F) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (lead) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u{";
        if (lead >= 0x10) out += kHex[lead >> 4];
        out += kHex[lead & 0xF];
        out += '}';
    }
  } else if (lead == '\'' || lead == '\\') {
    out += '\\';
    out += static_cast<char>(lead);
  } else {
    out += rest.substr(0, std::min(length, rest.size()));
  }
  out += '\'';
  return out;
}

Fault unexpected_end(Part part) {
  return fault("unexpected end of input while parsing " + std::string(name_of(part)));
}
Fault unexpected_while(Part part, std::string_view rest) {
  return fault("unexpected character " + quoted_first_char(rest) + " while parsing " +
               std::string(name_of(part)));
}
Fault unexpected_after(Part part, std::string_view rest) {
  return fault("unexpected character " + quoted_first_char(rest) + " after " +
               std::string(name_of(part)));
}
Fault leading_zero(Part part) {
  return fault("invalid leading zero in " + std::string(name_of(part)));
}
Fault empty_segment(Part part) {
  return fault("empty identifier segment in " + std::string(name_of(part)));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A number without leading zeros that fits 64 bits; consumes it from `rest`.
error::Expected<std::uint64_t, std::string> number(std::string_view& rest, Part part) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::size_t length = 0;
  std::uint64_t value = 0;
  while (length < rest.size() && is_digit(rest[length])) {
    // A zero value after at least one digit means the number began with 0 and has more digits, so
    // "01" and "00" are refused while "0" passes.
    if (value == 0 && length > 0) return leading_zero(part);
    const auto digit = static_cast<std::uint64_t>(rest[length] - '0');
    // Refuses before multiplying: with value 1844674407370955161, digit 5 still fits and gives the
    // 64-bit maximum, but digit 6 does not.
    if (value > (kMax - digit) / 10) {
      return fault("value of " + std::string(name_of(part)) +
                   " exceeds the largest unsigned 64-bit integer");
    }
    value = value * 10 + digit;
    ++length;
  }
  if (length == 0) return rest.empty() ? unexpected_end(part) : unexpected_while(part, rest);
  rest.remove_prefix(length);
  return value;
}

// Returns a fault, or nullopt after consuming the dot.
std::optional<Fault> dot(std::string_view& rest, Part part) {
  if (rest.empty()) return unexpected_end(part);
  if (rest.front() != '.') return unexpected_after(part, rest);
  rest.remove_prefix(1);
  return std::nullopt;
}

// Dot-separated identifiers; consumes them from `rest` and stops at the first character that
// cannot belong to one. Pre-release identifiers that are numeric refuse leading zeros.
error::Expected<std::string, std::string> identifiers(std::string_view& rest, Part part) {
  std::size_t taken = 0;
  while (true) {
    std::size_t segment = 0;
    bool has_non_digit = false;
    while (taken + segment < rest.size() && is_identifier_char(rest[taken + segment])) {
      has_non_digit = has_non_digit || !is_digit(rest[taken + segment]);
      ++segment;
    }
    // An empty segment covers a lone '-' or '+', two dots in a row and a trailing dot, as in
    // 1.0.0-a..b or 1.0.0-a.
    if (segment == 0) return empty_segment(part);
    // Only all-digit pre-release segments longer than one digit are checked, so "01" fails while
    // "0", "0a" and build metadata "01" pass.
    if (part == Part::Pre && segment > 1 && !has_non_digit && rest[taken] == '0') {
      return leading_zero(part);
    }
    taken += segment;
    if (taken < rest.size() && rest[taken] == '.') {
      ++taken;
      continue;
    }
    // The identifiers are kept as one string with their dots, without the leading '-' or '+'.
    std::string result(rest.substr(0, taken));
    rest.remove_prefix(taken);
    return result;
  }
}

}  // namespace

error::Expected<Version, std::string> parse(std::string_view text) {
  if (text.empty()) return fault("empty string, expected a semver version");
  std::string_view rest = text;
  Version version;
  const std::pair<std::uint64_t*, Part> numbers[] = {
      {&version.major, Part::Major}, {&version.minor, Part::Minor}, {&version.patch, Part::Patch}};
  for (const auto& [slot, part] : numbers) {
    auto value = number(rest, part);
    if (!value) return fault(std::move(value).error());
    *slot = *value;
    // Dots follow major and minor only, so "1.2" fails with "unexpected end of input while parsing
    // minor version number".
    if (part != Part::Patch) {
      if (auto failed = dot(rest, part)) return *failed;
    }
  }
  // `last` names the part that leftover text is reported after: "1.2.3-a!" gives "unexpected
  // character '!' after pre-release identifier".
  Part last = Part::Patch;
  if (!rest.empty() && rest.front() == '-') {
    rest.remove_prefix(1);
    last = Part::Pre;
    auto pre = identifiers(rest, last);
    if (!pre) return fault(std::move(pre).error());
    version.pre = std::move(*pre);
  }
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);
    last = Part::Build;
    auto build = identifiers(rest, last);
    if (!build) return fault(std::move(build).error());
    version.build = std::move(*build);
  }
  if (!rest.empty()) return unexpected_after(last, rest);
  return version;
}

}  // namespace semver
