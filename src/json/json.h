// The record reader and writer: strict typed reading of described records from JSON text or from
// an already parsed value, and compact or indented writing in declared order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/describe.h"
#include "json/error.h"

namespace json {

// Reads exactly one JSON value of type T from text. Messages end with " at line L column C".
template <class T>
Parsed<T> from_text(std::string_view text);

// Reads T from an already parsed value (the IPC arguments). Messages carry no position.
template <class T>
Parsed<T> from_value(const nlohmann::json& value);

// Compact: no white space outside strings.
template <class T>
std::string to_compact(const T& value);

// Indented by two spaces, ": " after a name, no line break after the last character.
template <class T>
std::string to_pretty(const T& value);

// Parses a generic document with the same syntax rules and messages as from_text.
Parsed<nlohmann::json> parse_document(std::string_view text);

// The arguments object of one IPC call. Its members stay as JSON text until one is asked for, so
// a 16 MiB byte list is decoded once, straight into bytes.
class Args {
 public:
  // Fails only on malformed JSON. A value that is not an object has no members. A key given
  // twice keeps its last value (as a parsed object would).
  static Parsed<Args> parse(std::string_view text);

  // Nullopt when the key is absent; otherwise the member read as T by the parsed-value rules
  // (messages without position). T: std::string, bool, std::vector<std::uint8_t>, or a described
  // record.
  template <class T>
  std::optional<Parsed<T>> get(std::string_view key) const;

  // Nullopt when the key is absent; otherwise the member's value exactly as the text wrote it.
  std::optional<std::string_view> text(std::string_view key) const;

 private:
  std::string text_;
  std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> members_;  // key, span
};

// Building blocks shared with hand-written answers.
void write_string(std::string& out, std::string_view text);
void write_f32(std::string& out, float value);
void write_byte_list(std::string& out, std::span<const std::uint8_t> bytes);

}  // namespace json

#include "json/read_impl.h"   // IWYU pragma: export
#include "json/write_impl.h"  // IWYU pragma: export
