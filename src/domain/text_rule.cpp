/*
 * Walks the text one decoded code point at a time and stops at the first bad byte sequence,
 * control character, leading White_Space or code point beyond max_chars.
 */
#include "domain/text_rule.h"

#include "text/utf8.h"

namespace domain {
namespace {

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool text_passes(std::string_view candidate, std::size_t max_chars) {
  std::size_t count = 0;
  char32_t last = 0;
  for (std::size_t at = 0; at < candidate.size();) {
    const text::Decoded d = text::decode_at(candidate, at);
    if (!d.valid || is_control(d.code_point)) return false;
    if (count == 0 && text::is_white_space(d.code_point)) return false;
    if (++count > max_chars) return false;
    last = d.code_point;
    at += d.length;
  }
  // Empty text fails on count. "ab " passes the loop but fails here because its last code point is
  // a space.
  return count >= 1 && !text::is_white_space(last);
}

}  // namespace domain
