/*
 * Implements the out-of-line text helpers on top of decode_at. Each helper calls it once per
 * sequence while walking the bytes forward, or backward when trimming the end.
 */
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>

namespace text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Where the last sequence of the text before `end` begins.
std::size_t last_start(std::string_view text, std::size_t end) {
  // Steps back over continuation bytes to a lead byte, stopping at index 0; end must be at least
  // 1.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

bool is_ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Valid runs are copied in bulk starting from run. For example, a, E0, 80, b gives a, U+FFFD,
  // U+FFFD, b: 80 is outside A0..BF after E0, and is then read as a lone continuation byte.
  std::size_t run = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Decoded d = decode_at(bytes, at);
    if (d.valid) {
      at += d.length;
      continue;
    }
    out.append(bytes.substr(run, at - run));
    out.append(kReplacement);
    at += d.length;
    run = at;
  }
  out.append(bytes.substr(run));
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!d.valid || !is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = last_start(text, end);
    const Decoded d = decode_at(text, start);
    // A last sequence that does not end exactly at end, such as a cut-off one, stops the trim.
    if (!d.valid || start + d.length != end || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::size_t> count_scalars(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = decode_at(text, at);
    if (!d.valid) return std::nullopt;
    at += d.length;
    ++count;
  }
  return count;
}

}  // namespace text
