/*
 * Decodes UTF-8 the way the Encoding Standard does, turning each maximal invalid subsequence into
 * one U+FFFD, and can write the result back as UTF-8. is_valid and to_scalar_values both walk the
 * text, pass ASCII bytes straight through and hand every other lead byte to next, which advances
 * the shared index; to_scalar_values then re-encodes each decoded code point with append.
 */
#include "url/utf8.h"

#include <algorithm>
#include <cstdint>

namespace url::utf8 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i] following the Encoding Standard's UTF-8 decoder; advances i
// past the code point or past the maximal invalid subsequence.
char32_t next(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  int needed = 0;
  char32_t cp = 0;
  // The allowed range for the first continuation byte. It is narrowed below for E0, ED, F0 and F4
  // so that overlong forms, surrogates and values above U+10FFFF are refused, then reset to 80..BF
  // for the later bytes.
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
    needed = 2;
    cp = lead & 0xF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
    needed = 3;
    cp = lead & 0x7;
  } else {
    return kReplacement;
  }
  for (int seen = 0; seen < needed; ++seen) {
    // On a bad or missing continuation byte, i stays on that byte so the caller decodes it afresh.
    // For example, E0 80 gives one U+FFFD for E0, because 80 is below A0, and another for the lone
    // 80.
    if (i >= text.size() || byte(i) < lower || byte(i) > upper) return kReplacement;
    // For E2 82 AC: cp starts at 2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (byte(i) & 0x3F);
    lower = 0x80;
    upper = 0xBF;
    ++i;
  }
  return cp;
}

// Expects a scalar value as next yields one, never a surrogate or anything above U+10FFFF.
void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_valid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char32_t cp = next(text, i);
    // A genuine U+FFFD takes three bytes; a replacement for bad input never does.
    if (cp == kReplacement && i - start != 3) return false;
    if (cp == kReplacement && text.substr(start, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

std::string to_scalar_values(std::string_view text) {
  std::string out;
  // Only a size hint: each replaced byte grows from one byte to three.
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    append(out, next(text, i));
  }
  return out;
}

}  // namespace url::utf8
