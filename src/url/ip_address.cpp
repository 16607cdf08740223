/*
 * Parses and serialises the IPv4 and IPv6 addresses of URL hosts. parse_ipv4 splits on dots and
 * reads each part with parse_ipv4_number, which accepts decimal, 0x hex and leading-zero octal;
 * ends_in_a_number uses the same reader to decide whether a domain must go through parse_ipv4.
 * parse_ipv6 walks the text with one pointer, filling eight 16-bit pieces and recording where ::
 * stood, then moves the pieces after it to the end.
 */
#include "url/ip_address.h"

#include <optional>

#include "url/percent_encoding.h"

namespace url {
namespace {

// Numbers above 2^32 only need to be known as too large, so the value saturates there.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 33;

// https://url.spec.whatwg.org/#ipv4-number-parser
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // 0x with nothing after it leaves an empty part, which parses as 0, and a single 0 stays
  // decimal. 08 is octal and fails on the 8.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : part) {
    const auto c = static_cast<unsigned char>(ch);
    int digit = 0;
    if (radix == 16 && is_hex_digit(c)) {
      digit = hex_value(c);
    } else if (c >= '0' && c <= '9' && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Saturating keeps long digit strings from overflowing. Every later range check is at most
    // 2^32, so a saturated value is always refused.
    if (value > kTooLarge) value = kTooLarge;
  }
  return value;
}

void append_hex(std::string& out, std::uint16_t piece) {
  constexpr char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int digit = (piece >> shift) & 0xF;
    // Leading zero digits are dropped but the last digit is always written, so 0x00a0 gives a0 and
    // 0 gives 0.
    if (digit != 0 || started || shift == 0) {
      out.push_back(kDigits[digit]);
      started = true;
    }
  }
}

}  // namespace

Ipv4Address Ipv4Address::from_octets(const std::array<std::uint8_t, 4>& o) {
  return {static_cast<std::uint32_t>(o[0]) << 24 | static_cast<std::uint32_t>(o[1]) << 16 |
          static_cast<std::uint32_t>(o[2]) << 8 | o[3]};
}

std::array<std::uint8_t, 4> Ipv4Address::octets() const {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Ipv6Address Ipv6Address::from_octets(const std::array<std::uint8_t, 16>& o) {
  Ipv6Address address;
  for (std::size_t i = 0; i < 8; ++i) {
    address.pieces[i] = static_cast<std::uint16_t>(o[2 * i] << 8 | o[2 * i + 1]);
  }
  return address;
}

std::string to_string(Ipv4Address address) {
  std::string out;
  const auto o = address.octets();
  for (std::size_t i = 0; i < 4; ++i) {
    if (i != 0) out.push_back('.');
    out += std::to_string(o[i]);
  }
  return out;
}

std::string to_string(const Ipv6Address& address) {
  // The first longest run of at least two zero pieces is compressed.
  std::size_t best_start = 8;
  // best_length starts at 1 so a single zero piece is never compressed, and the strict > keeps the
  // first of equally long runs. For example, 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address.pieces[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address.pieces[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // The piece before the run has already written its colon, so only one more is added except
      // at the start. Skipping to the run's end gives 1:: for a run that reaches piece 7, and ::
      // for all zeros.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    append_hex(out, address.pieces[i]);
    if (i != 7) out.push_back(':');
  }
  return out;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view domain) {
  // One trailing dot is ignored, as in 1.2.3.4., but a lone dot is not a number.
  if (!domain.empty() && domain.back() == '.') {
    domain.remove_suffix(1);
    if (domain.empty()) return false;
  }
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && c >= '0' && c <= '9';
  return all_digits || parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
ParseResult<Ipv4Address> parse_ipv4(std::string_view text) {
  const auto failure = error::unexpected(ParseError::invalid_ipv4_address);
  if (!text.empty() && text.back() == '.' && text.size() > 1) text.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A fifth part fails before it is read.
    if (count == 4) return failure;
    const auto number = parse_ipv4_number(part);
    if (!number) return failure;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return failure;
  }
  // The last number fills every byte the others leave free. For 1.2.3, count is 3, so 3 must be
  // below 2^16, and the value is 1<<24 + 2<<16 + 3, which is 1.2.0.3.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return failure;
  std::uint64_t value = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) value += numbers[i] << (8 * (3 - i));
  return Ipv4Address{static_cast<std::uint32_t>(value)};
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
ParseResult<Ipv6Address> parse_ipv6(std::string_view text) {
  const auto failure = error::unexpected(ParseError::invalid_ipv6_address);
  Ipv6Address address;
  auto& pieces = address.pieces;
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const std::size_t size = text.size();
  auto at = [&](std::size_t i) -> int {
    return i < size ? static_cast<unsigned char>(text[i]) : -1;
  };
  if (at(0) == ':') {
    if (at(1) != ':') return failure;
    pointer = 2;
    compress = ++piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return failure;
    if (at(pointer) == ':') {
      if (compress) return failure;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(pointer) != -1 &&
           is_hex_digit(static_cast<unsigned char>(at(pointer)))) {
      value =
          value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return failure;
      // The digits just read were the first IPv4 number, so the pointer rewinds to reread them as
      // decimal. The embedded address needs two pieces, so it must start no later than piece 6.
      pointer -= length;
      if (piece_index > 6) return failure;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return failure;
          }
        }
        if (at(pointer) < '0' || at(pointer) > '9') return failure;
        while (at(pointer) >= '0' && at(pointer) <= '9') {
          const auto number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return failure;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return failure;
          ++pointer;
        }
        pieces[piece_index] = static_cast<std::uint16_t>(pieces[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return failure;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return failure;
    } else if (at(pointer) != -1) {
      return failure;
    }
    pieces[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // For 1::2, compress is 1 and piece_index is 2, so one swap moves the 2 from piece 1 to piece
    // 7, giving 1:0:0:0:0:0:0:2. Without ::, all eight pieces must be filled.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(pieces[piece_index], pieces[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return failure;
  }
  return address;
}

}  // namespace url
