// The cursor of the strict JSON text reader: white space, strings, numbers, literals, nesting
// depth and failures with their line and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json/error.h"

namespace json::detail {

// A JSON number as the reader classifies it: a non-negative integer that fits 64 bits, a negative
// one that fits, or anything else (fraction, exponent, -0, too many digits) as the nearest double.
struct Number {
  enum class Kind { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
};

// A plain integer of one to three digits at p, followed by a byte that cannot continue a number
// (p must have four readable bytes): its length, or 0 for anything else. Branch-free, for the long
// byte lists of image payloads where the digit count is random.
inline int small_integer(const char* p, unsigned& value) {
  const unsigned c0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
  const unsigned c1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
  const unsigned c2 = static_cast<unsigned char>(p[2]) - unsigned{'0'};
  // Plain arithmetic on 0/1 flags instead of conditions: the digit count of image bytes is random
  // and a branch on it would be mispredicted about every other time.
  const unsigned two = c1 < 10;
  const unsigned three = two & unsigned{c2 < 10};
  const unsigned length = 1 + two + three;
  const unsigned one_digit = c0;
  const unsigned two_digits = c0 * 10 + c1;
  const unsigned three_digits = two_digits * 10 + c2;
  value = one_digit + two * (two_digits - one_digit) + three * (three_digits - two_digits);
  const unsigned next = static_cast<unsigned char>(p[length]);
  const unsigned plain = unsigned{c0 < 10} & ~(unsigned{c0 == 0} & two) &
                         unsigned{next - unsigned{'0'} >= 10} & unsigned{next != '.'} &
                         unsigned{(next | 0x20) != 'e'};
  return static_cast<int>(length & (0 - plain));
}

// Containers may nest 127 deep; the 128th opening bracket fails.
inline constexpr int kDepthLimit = 128;

// Every reading function returns false once the read has failed; the failure is kept here and the
// first one wins. Positions follow one rule: the column is the 1-based byte column of the last byte
// consumed when the fault was found (or of the byte looked at, for faults found by looking ahead).
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // The next byte after white space (space, tab, LF, CR), not consumed; -1 at the end.
  int peek_token() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
        return static_cast<unsigned char>(c);
      }
      ++pos_;
    }
    return -1;
  }
  void bump() { ++pos_; }
  std::size_t offset() const { return pos_; }

  // At the position of the last consumed byte.
  bool fail_consumed(std::string message);
  // At the position of the next byte (the one that was looked at).
  bool fail_next(std::string message);
  // Without position: a fault of meaning, placed by the enclosing container once it has looked
  // past the fault (see place()).
  bool fail_unplaced(std::string message);
  bool unplaced() const { return failed_ && error_at_ == kUnplaced; }
  // Gives an unplaced failure the current position.
  void place() {
    if (unplaced()) error_at_ = pos_;
  }
  // The failure's text, with " at line L column C" when it has a position.
  Error take_error() const;
  // The failure's text alone, for a value read out of a text that was already checked.
  const std::string& message() const { return message_; }

  // Called at '[' or '{' before consuming it.
  bool enter() {
    if (--remaining_depth_ == 0) return fail_next("recursion limit exceeded");
    return true;
  }
  void leave() { ++remaining_depth_; }

  // After the opening quote: the decoded string. A string without escapes is a view of the
  // text; otherwise it is decoded into scratch and the view points there.
  bool string(std::string_view& out, std::string& scratch);
  // At '-' or a digit.
  bool number(Number& out);
  // After the first letter of null, true or false: the remaining letters.
  bool literal(std::string_view rest);
  // At the first byte of a value of the wrong JSON type: reads it and fails with
  // "invalid type: {found}, expected {need}" after it, or with its syntax fault.
  bool invalid_type(std::string_view need);
  // Objects and lists, one step at a time. object_next: 1 when a member name follows (its opening
  // quote consumed), 0 at the closing brace (not consumed), -1 on a fault; object_colon consumes
  // the colon after the name. list_next: 1 when an element follows, 0 at the closing bracket.
  int object_next(bool& first);
  bool object_colon();
  int list_next(bool& first) {
    int next = peek_token();
    if (next == -1) return stop("EOF while parsing a list");
    if (next == ']') return 0;
    if (first) {
      first = false;
      return 1;
    }
    if (next != ',') return stop("expected `,` or `]`");
    ++pos_;
    next = peek_token();
    if (next == ']') return stop("trailing comma");
    if (next == -1) return stop("EOF while parsing a value");
    return 1;
  }
  // Consumes the closing brace or bracket that object_next or list_next found.
  void close() {
    ++pos_;
    leave();
  }
  // After a fault inside an object: an unplaced fault is placed past the white space that follows
  // it, and past the closing brace if that is what comes next. (Faults inside a list are always
  // placed by the element that failed.)
  void recover_object();

  // Checks one value's syntax without keeping it.
  bool skip_value();
  // Steps over the value of a member that the record skips: its syntax only, whatever it holds
  // (no UTF-8 or surrogate check, no number range, any depth without recursion).
  bool skip_ignored();
  // After the value: only white space may follow.
  bool end();

 private:
  static constexpr std::size_t kUnplaced = static_cast<std::size_t>(-1);

  bool fail_at(std::size_t index, std::string message);
  // Steps over a run of plain small integers separated by bare commas, as image payloads come,
  // stopping after the last integer. False when no such integer starts here.
  bool skip_small_integers();
  bool skip_ignored_string();
  bool skip_ignored_number();
  // A syntax fault at the next byte, as the -1 of object_next and list_next.
  int stop(std::string message) {
    fail_next(std::move(message));
    return -1;
  }
  bool escape(std::string& out);
  bool unicode_escape(std::string& out);
  bool hex4(std::uint32_t& out);

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_ = kDepthLimit;
  bool failed_ = false;
  std::size_t error_at_ = kUnplaced;
  std::string message_;
};

}  // namespace json::detail
