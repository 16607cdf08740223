/*
 * Reads JSON text into an nlohmann::json value with the same TextReader that reads arguments, so
 * its refusals use that reader's wording. read_document works out each value from the next token
 * and calls itself for list items and member values. parse_document also requires that nothing the
 * reader refuses follows the value. found_value and number_of let code written for the reader's
 * messages and Number work on an already parsed value.
 */
#include <string>

#include "json/json.h"

namespace json {
namespace {

using detail::Number;
using detail::TextReader;

// Reads one value, starting at the next token, into out; on false the reader's error waits to be
// taken. bump() consumes the token's first character before the rest is matched, so "null" is
// checked as 'n' and then literal("ull").
bool read_document(TextReader& r, nlohmann::json& out) {
  const int c = r.peek_token();
  switch (c) {
    // peek_token gives -1 at the end of the text.
    case -1:
      return r.fail_next("EOF while parsing a value");
    case 'n':
      r.bump();
      out = nullptr;
      return r.literal("ull");
    case 't':
      r.bump();
      out = true;
      return r.literal("rue");
    case 'f':
      r.bump();
      out = false;
      return r.literal("alse");
    case '"': {
      r.bump();
      std::string scratch;
      std::string_view text;
      if (!r.string(text, scratch)) return false;
      out = std::string(text);
      return true;
    }
    case '[': {
      // enter() can refuse the list; every enter() that succeeds is matched by close() after the
      // loop.
      if (!r.enter()) return false;
      r.bump();
      out = nlohmann::json::array();
      for (bool first = true;;) {
        const int step = r.list_next(first);
        if (step < 0) return false;
        if (step == 0) break;
        nlohmann::json item;
        if (!read_document(r, item)) return false;
        out.push_back(std::move(item));
      }
      r.close();
      return true;
    }
    case '{': {
      if (!r.enter()) return false;
      r.bump();
      out = nlohmann::json::object();
      std::string scratch;
      for (bool first = true;;) {
        const int step = r.object_next(first);
        if (step < 0) return false;
        if (step == 0) break;
        std::string_view key;
        if (!r.string(key, scratch)) return false;
        std::string name(key);
        if (!r.object_colon()) return false;
        nlohmann::json item;
        if (!read_document(r, item)) return false;
        out[std::move(name)] = std::move(item);  // a repeated name keeps its last value
      }
      r.close();
      return true;
    }
    default: {
      // Any other character that cannot begin a number, such as 'x' or '+', is refused here before
      // the number reader runs.
      if (c != '-' && (c < '0' || c > '9')) return r.fail_next("expected value");
      Number n;
      if (!r.number(n)) return false;
      switch (n.kind) {
        case Number::Kind::Unsigned:
          out = n.unsigned_value;
          break;
        case Number::Kind::Signed:
          out = n.signed_value;
          break;
        case Number::Kind::Float:
          out = n.float_value;
          break;
      }
      return true;
    }
  }
}

}  // namespace

Parsed<nlohmann::json> parse_document(std::string_view text) {
  TextReader reader(text);
  nlohmann::json value;
  // A value followed by something end() rejects, such as the second value in "1 2", is refused
  // with the reader's error.
  if (!read_document(reader, value) || !reader.end()) return error::unexpected(reader.take_error());
  return value;
}

namespace detail {

// Names a parsed value the way a refusal names what it found; null and discarded both read as
// "null".
std::string found_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_unsigned:
      return found_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return found_signed(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return found_float(value.get<double>());
    case nlohmann::json::value_t::string:
      return found_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "null";
}

// Copies a numeric value into the reader's Number along with its kind; any other type returns
// false and leaves out untouched.
bool number_of(const nlohmann::json& value, Number& out) {
  switch (value.type()) {
    case nlohmann::json::value_t::number_unsigned:
      out.kind = Number::Kind::Unsigned;
      out.unsigned_value = value.get<std::uint64_t>();
      return true;
    case nlohmann::json::value_t::number_integer:
      out.kind = Number::Kind::Signed;
      out.signed_value = value.get<std::int64_t>();
      return true;
    case nlohmann::json::value_t::number_float:
      out.kind = Number::Kind::Float;
      out.float_value = value.get<double>();
      return true;
    default:
      return false;
  }
}

}  // namespace detail
}  // namespace json
