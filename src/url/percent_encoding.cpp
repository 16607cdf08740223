/*
 * Percent-encodes single bytes or byte runs against an encode set tested with in_encode_set,
 * writing '%' and two uppercase hexadecimal digits. Decoding turns each "%XX" triple back into its
 * byte and copies every other byte, a stray '%' included, unchanged.
 */
#include "url/percent_encoding.h"

#include <cstddef>

namespace url {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    out.push_back('%');
    // e.g. byte 0xE9 becomes "%E9": the high nibble 14 indexes 'E' and the low nibble 9 indexes
    // '9'.
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) append_encoded(out, static_cast<unsigned char>(c), set);
}

bool is_hex_digit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Any byte that is not '0'–'9' or 'a'–'f' is treated as 'A'–'F', so callers check is_hex_digit
  // first.
  return c - 'A' + 10;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Both digits must be present; e.g. "%4" at the end copies '%' and '4' as they are, while
    // "%41" becomes 'A'.
    if (c == '%' && i + 2 < text.size() && is_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
        is_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace url
