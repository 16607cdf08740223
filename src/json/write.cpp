/*
 * Turns values into JSON text: strings go through the shared quoting routine, floats are written
 * in shortest form with non-finite values as null, integers in plain decimal, and byte vectors as
 * compact number lists built from a lookup table. Byte lists are written into a buffer sized for
 * the worst case, which is then cut back to the bytes actually written. The indentation helper
 * gives the pretty form its line breaks.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/json.h"
#include "text/quoted.h"

namespace json {
namespace {

// The text of every byte value followed by a comma, and its length with the comma.
struct ByteText {
  std::array<char, 4> text;
  std::uint8_t length;
};

// Built at compile time; each entry holds the digits then a comma, e.g. 7 is "7," (length 2), 42
// is "42," (length 3), 255 is "255," (length 4).
constexpr std::array<ByteText, 256> kByteTexts = [] {
  std::array<ByteText, 256> table{};
  for (int value = 0; value < 256; ++value) {
    auto& entry = table[value];
    int length = 0;
    if (value >= 100) entry.text[length++] = static_cast<char>('0' + value / 100);
    if (value >= 10) entry.text[length++] = static_cast<char>('0' + value / 10 % 10);
    entry.text[length++] = static_cast<char>('0' + value % 10);
    entry.text[length++] = ',';
    entry.length = static_cast<std::uint8_t>(length);
  }
  return table;
}();

template <class T>
void write_shortest(std::string& out, T value) {
  // JSON has no NaN or infinity, so those become the literal null.
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  std::array<char, 32> digits{};
  // to_chars with no format or precision gives the shortest text that reads back to the same
  // value, and 32 bytes holds it for float and double.
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

}  // namespace

void write_string(std::string& out, std::string_view text) {
  text::append_quoted(out, text);
}

void write_f32(std::string& out, float value) {
  write_shortest(out, value);
}

void write_byte_list(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t old_size = out.size();
  // At most three digits and a comma per byte, plus the brackets.
  out.resize_and_overwrite(old_size + 2 + 4 * bytes.size(), [&](char* data, std::size_t) {
    char* p = data + old_size;
    *p++ = '[';
    for (const std::uint8_t byte : bytes) {
      const ByteText& entry = kByteTexts[byte];
      // Copies all four bytes whatever the entry's length and advances only by its length; the
      // spare bytes are overwritten by the next entry or the closing bracket, or fall past the
      // final size.
      std::memcpy(p, entry.text.data(), 4);
      p += entry.length;
    }
    // For {7, 200} the loop leaves "[7,200," and stepping back drops the comma; an empty list
    // keeps p after '[' and gives "[]".
    if (!bytes.empty()) --p;  // the last comma
    *p++ = ']';
    // The returned length becomes the string's size: two bytes reserve ten places, and seven are
    // kept.
    return static_cast<std::size_t>(p - data);
  });
}

namespace detail {

// 24 bytes hold the 20 digits of the largest 64-bit value, or a minus sign and 19 digits.
void write_unsigned(std::string& out, std::uint64_t value) {
  std::array<char, 24> digits{};
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
}

void write_signed(std::string& out, std::int64_t value) {
  std::array<char, 24> digits{};
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
}

void write_f64(std::string& out, double value) {
  write_shortest(out, value);
}

void write_indent(std::string& out, int level) {
  out.push_back('\n');
  // Level 3 gives a line break and six spaces.
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

}  // namespace detail
}  // namespace json
