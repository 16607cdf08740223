#include "json/text_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "json/messages.h"
#include "text/utf8.h"

namespace json::detail {
namespace {

// Bytes that end the fast scan of a string: the quote, the back-slash and control characters.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A number token that std::from_chars found out of range is either too large (a read failure) or
// too small (zero). Its decimal magnitude tells which: the exponent of its first non-zero digit.
bool too_large(std::string_view token) {
  std::int64_t integer_digits = 0;
  std::int64_t leading_zeros = 0;
  bool seen_nonzero = false;
  bool in_fraction = false;
  std::size_t i = token[0] == '-' ? 1 : 0;
  for (; i < token.size() && (is_digit(token[i]) || token[i] == '.'); ++i) {
    if (token[i] == '.') {
      in_fraction = true;
      continue;
    }
    if (!in_fraction) ++integer_digits;
    if (!seen_nonzero) {
      if (token[i] != '0') {
        seen_nonzero = true;
      } else {
        ++leading_zeros;
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < token.size()) {  // 'e' or 'E'
    ++i;
    bool negative = false;
    if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
    for (; i < token.size(); ++i) {
      exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  return integer_digits - leading_zeros - 1 + exponent >= 0;
}

}  // namespace

bool TextReader::fail_at(std::size_t index, std::string message) {
  if (!failed_) {
    failed_ = true;
    error_at_ = index;
    message_ = std::move(message);
  }
  return false;
}

bool TextReader::fail_consumed(std::string message) {
  return fail_at(pos_, std::move(message));
}

bool TextReader::fail_next(std::string message) {
  return fail_at(std::min(pos_ + 1, text_.size()), std::move(message));
}

bool TextReader::fail_unplaced(std::string message) {
  return fail_at(kUnplaced, std::move(message));
}

Error TextReader::take_error() const {
  if (error_at_ == kUnplaced) return Error{message_};
  const std::string_view before = text_.substr(0, error_at_);
  const auto line = 1 + std::count(before.begin(), before.end(), '\n');
  const auto last_break = before.rfind('\n');
  const auto column =
      last_break == std::string_view::npos ? before.size() : before.size() - last_break - 1;
  return Error{message_ + " at line " + std::to_string(line) + " column " + std::to_string(column)};
}

bool TextReader::string(std::string_view& out, std::string& scratch) {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  std::size_t start = pos_;
  bool copied = false;
  unsigned char seen = 0;  // or of every raw byte: tells whether UTF-8 needs checking
  for (;;) {
    while (pos_ < size) {
      const auto c = static_cast<unsigned char>(data[pos_]);
      if (kStringStop[c]) break;
      seen |= c;
      ++pos_;
    }
    if (pos_ == size) return fail_consumed("EOF while parsing a string");
    const char c = data[pos_];
    if (c == '"') {
      if (copied) {
        scratch.append(data + start, pos_ - start);
        out = scratch;
      } else {
        out = text_.substr(start, pos_ - start);
      }
      ++pos_;
      if ((seen & 0x80) != 0 && !text::is_valid_utf8(out)) {
        return fail_consumed("invalid unicode code point");
      }
      return true;
    }
    if (c == '\\') {
      if (!copied) {
        scratch.clear();
        copied = true;
      }
      scratch.append(data + start, pos_ - start);
      ++pos_;
      if (!escape(scratch)) return false;
      start = pos_;
      continue;
    }
    ++pos_;
    return fail_consumed("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

bool TextReader::escape(std::string& out) {
  if (pos_ == text_.size()) return fail_consumed("EOF while parsing a string");
  switch (text_[pos_++]) {
    case '"':
      out.push_back('"');
      return true;
    case '\\':
      out.push_back('\\');
      return true;
    case '/':
      out.push_back('/');
      return true;
    case 'b':
      out.push_back('\b');
      return true;
    case 'f':
      out.push_back('\f');
      return true;
    case 'n':
      out.push_back('\n');
      return true;
    case 'r':
      out.push_back('\r');
      return true;
    case 't':
      out.push_back('\t');
      return true;
    case 'u':
      return unicode_escape(out);
    default:
      return fail_consumed("invalid escape");
  }
}

bool TextReader::hex4(std::uint32_t& out) {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail_consumed("EOF while parsing a string");
  }
  std::uint32_t value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const char c = text_[pos_ + i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      valid = false;
    }
    value = value * 16 + digit;
  }
  pos_ += 4;
  if (!valid) return fail_consumed("invalid escape");
  out = value;
  return true;
}

bool TextReader::unicode_escape(std::string& out) {
  std::uint32_t first = 0;
  if (!hex4(first)) return false;
  if (first >= 0xDC00 && first <= 0xDFFF) {
    return fail_consumed("lone leading surrogate in hex escape");
  }
  if (first < 0xD800 || first > 0xDBFF) {
    text::append_utf8(out, first);
    return true;
  }
  // A leading surrogate must be followed at once by an escaped trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (pos_ == text_.size()) return fail_consumed("EOF while parsing a string");
    if (text_[pos_++] != expected) return fail_consumed("unexpected end of hex escape");
  }
  std::uint32_t second = 0;
  if (!hex4(second)) return false;
  if (second < 0xDC00 || second > 0xDFFF) {
    return fail_consumed("lone leading surrogate in hex escape");
  }
  text::append_utf8(out, (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000);
  return true;
}

bool TextReader::number(Number& out) {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  const std::size_t begin = pos_;
  const bool negative = data[pos_] == '-';
  if (negative) ++pos_;
  if (pos_ == size) return fail_consumed("EOF while parsing a value");
  char c = data[pos_++];
  std::uint64_t significand = 0;
  bool is_float = false;
  if (c == '0') {
    if (pos_ < size && is_digit(data[pos_])) return fail_next("invalid number");
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    while (pos_ < size && is_digit(data[pos_])) {
      const auto digit = static_cast<std::uint64_t>(data[pos_] - '0');
      if (significand > (kMax - digit) / 10) {
        is_float = true;  // too many digits for 64 bits: read as a double
        while (pos_ < size && is_digit(data[pos_])) ++pos_;
        break;
      }
      significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return fail_consumed("invalid number");
  }
  if (pos_ < size && data[pos_] == '.') {
    ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < size && is_digit(data[pos_])) ++pos_;
    if (pos_ == digits) {
      return fail_next(pos_ < size ? "invalid number" : "EOF while parsing a value");
    }
    is_float = true;
  }
  if (pos_ < size && (data[pos_] == 'e' || data[pos_] == 'E')) {
    ++pos_;
    if (pos_ < size && (data[pos_] == '+' || data[pos_] == '-')) ++pos_;
    if (pos_ == size) return fail_consumed("EOF while parsing a value");
    if (!is_digit(data[pos_++])) return fail_consumed("invalid number");
    while (pos_ < size && is_digit(data[pos_])) ++pos_;
    is_float = true;
  }
  if (!is_float) {
    if (!negative) {
      out.kind = Number::Kind::Unsigned;
      out.unsigned_value = significand;
      return true;
    }
    // -0 has no integer form; below -2^63 there is none either.
    if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      out.kind = Number::Kind::Signed;
      out.signed_value = static_cast<std::int64_t>(0 - significand);
      return true;
    }
  }
  const std::string_view token = text_.substr(begin, pos_ - begin);
  double value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec == std::errc::result_out_of_range || std::isinf(value)) {
    if (too_large(token)) return fail_consumed("number out of range");
    value = negative ? -0.0 : 0.0;
  }
  out.kind = Number::Kind::Float;
  out.float_value = value;
  return true;
}

bool TextReader::literal(std::string_view rest) {
  for (const char expected : rest) {
    if (pos_ == text_.size()) return fail_consumed("EOF while parsing a value");
    if (text_[pos_++] != expected) return fail_consumed("expected ident");
  }
  return true;
}

bool TextReader::invalid_type(std::string_view need) {
  std::string found;
  const int c = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  switch (c) {
    case 'n':
      ++pos_;
      if (!literal("ull")) return false;
      found = "null";
      break;
    case 't':
      ++pos_;
      if (!literal("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      if (!literal("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      ++pos_;
      std::string scratch;
      std::string_view text;
      if (!string(text, scratch)) return false;
      found = found_string(text);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default: {
      if (c != '-' && (c < '0' || c > '9')) return fail_next("expected value");
      Number n;
      if (!number(n)) return false;
      switch (n.kind) {
        case Number::Kind::Unsigned:
          found = found_unsigned(n.unsigned_value);
          break;
        case Number::Kind::Signed:
          found = found_signed(n.signed_value);
          break;
        case Number::Kind::Float:
          found = found_float(n.float_value);
          break;
      }
    }
  }
  return fail_consumed(detail::invalid_type(found, need));
}

int TextReader::object_next(bool& first) {
  int next = peek_token();
  if (next == '}') return 0;
  if (next == -1) return stop("EOF while parsing an object");
  if (!std::exchange(first, false)) {
    if (next != ',') return stop("expected `,` or `}`");
    ++pos_;
    next = peek_token();
  }
  switch (next) {
    case '"':
      ++pos_;
      return 1;
    case '}':
      return stop("trailing comma");
    case -1:
      return stop("EOF while parsing a value");
    default:
      return stop("key must be a string");
  }
}

bool TextReader::object_colon() {
  const int next = peek_token();
  if (next == ':') {
    ++pos_;
    return true;
  }
  return fail_next(next == -1 ? "EOF while parsing an object" : "expected `:`");
}

void TextReader::recover_object() {
  if (!unplaced()) return;
  if (peek_token() == '}') ++pos_;
  place();
}

bool TextReader::skip_small_integers() {
  const char* const data = text_.data();
  const char* const end = data + text_.size();
  const char* const start = data + pos_;
  const char* p = start;
  const char* done = start;
  unsigned value = 0;
  // small_integer looks at four bytes, so the byte after a number is always inside the text.
  while (end - p >= 4) {
    const int length = small_integer(p, value);
    if (length == 0) break;
    p += length;
    done = p;
    if (*p != ',') break;
    ++p;
  }
  pos_ = static_cast<std::size_t>(done - data);
  return done != start;
}

bool TextReader::skip_value() {
  const int c = peek_token();
  switch (c) {
    case -1:
      return fail_next("EOF while parsing a value");
    case 'n':
      ++pos_;
      return literal("ull");
    case 't':
      ++pos_;
      return literal("rue");
    case 'f':
      ++pos_;
      return literal("alse");
    case '"': {
      ++pos_;
      std::string scratch;
      std::string_view text;
      return string(text, scratch);
    }
    case '[': {
      if (!enter()) return false;
      ++pos_;
      for (bool first = true;;) {
        const int step = list_next(first);
        if (step < 0) return false;
        if (step == 0) break;
        if (skip_small_integers()) continue;
        if (!skip_value()) return false;
      }
      close();
      return true;
    }
    case '{': {
      if (!enter()) return false;
      ++pos_;
      std::string scratch;
      for (bool first = true;;) {
        const int step = object_next(first);
        if (step < 0) return false;
        if (step == 0) break;
        std::string_view key;
        if (!string(key, scratch) || !object_colon() || !skip_value()) return false;
      }
      close();
      return true;
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        Number n;
        return number(n);
      }
      return fail_next("expected value");
  }
}

bool TextReader::skip_ignored_string() {
  for (;;) {
    while (pos_ < text_.size() && !kStringStop[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    if (pos_ == text_.size()) return fail_consumed("EOF while parsing a string");
    const char c = text_[pos_++];
    if (c == '"') return true;
    if (c != '\\')
      return fail_consumed("control character (\\u0000-\\u001F) found while parsing a string");
    if (pos_ == text_.size()) return fail_consumed("EOF while parsing a string");
    switch (text_[pos_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        std::uint32_t ignored = 0;
        if (!hex4(ignored)) return false;
        break;
      }
      default:
        return fail_consumed("invalid escape");
    }
  }
}

bool TextReader::skip_ignored_number() {
  const auto next_or_nul = [&] { return pos_ < text_.size() ? text_[pos_++] : '\0'; };
  const auto peek_or_nul = [&] { return pos_ < text_.size() ? text_[pos_] : '\0'; };
  if (peek_or_nul() == '-') ++pos_;
  const char first = next_or_nul();
  if (first == '0') {
    if (is_digit(peek_or_nul())) return fail_next("invalid number");
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek_or_nul())) ++pos_;
  } else {
    return fail_consumed("invalid number");
  }
  if (peek_or_nul() == '.') {
    ++pos_;
    if (!is_digit(peek_or_nul())) return fail_next("invalid number");
    while (is_digit(peek_or_nul())) ++pos_;
  }
  if (peek_or_nul() == 'e' || peek_or_nul() == 'E') {
    ++pos_;
    if (peek_or_nul() == '+' || peek_or_nul() == '-') ++pos_;
    if (!is_digit(next_or_nul())) return fail_consumed("invalid number");
    while (is_digit(peek_or_nul())) ++pos_;
  }
  return true;
}

bool TextReader::skip_ignored() {
  // The open containers, innermost last; an explicit stack, so any depth is fine.
  std::string open;
  for (;;) {
    const int c = peek_token();
    bool opened = false;
    switch (c) {
      case -1:
        return fail_next("EOF while parsing a value");
      case 'n':
        ++pos_;
        if (!literal("ull")) return false;
        break;
      case 't':
        ++pos_;
        if (!literal("rue")) return false;
        break;
      case 'f':
        ++pos_;
        if (!literal("alse")) return false;
        break;
      case '"':
        ++pos_;
        if (!skip_ignored_string()) return false;
        break;
      case '[':
      case '{':
        ++pos_;
        open.push_back(static_cast<char>(c));
        opened = true;
        break;
      default:
        if (c != '-' && !is_digit(static_cast<char>(c))) return fail_next("expected value");
        if (!skip_ignored_number()) return false;
    }
    if (open.empty()) return true;
    // After a value: close containers and find where the next value starts. Right after an
    // opening bracket a closing one may follow, but no comma.
    bool after_value = !opened;
    for (;;) {
      const int next = peek_token();
      const char frame = open.back();
      if (next == ',' && after_value) {
        ++pos_;
        break;
      }
      if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
        ++pos_;
        open.pop_back();
        if (open.empty()) return true;
        after_value = true;
        continue;
      }
      if (next == -1) {
        return fail_next(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
      }
      if (after_value)
        return fail_next(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
      break;
    }
    if (open.back() == '{') {
      const int quote = peek_token();
      if (quote == -1) return fail_next("EOF while parsing an object");
      if (quote != '"') return fail_next("key must be a string");
      ++pos_;
      if (!skip_ignored_string()) return false;
      if (!object_colon()) return false;
    }
  }
}

bool TextReader::end() {
  if (peek_token() != -1) return fail_next("trailing characters");
  return true;
}

}  // namespace json::detail
