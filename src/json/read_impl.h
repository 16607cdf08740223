// Template definitions of the record reader (included by json/json.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/describe.h"
#include "json/error.h"
#include "json/messages.h"
#include "json/text_reader.h"
#include "json/traits.h"

namespace json {

class Args;
Parsed<nlohmann::json> parse_document(std::string_view text);

namespace detail {

template <std::size_t N>
constexpr std::size_t find_name(const std::array<std::string_view, N>& names,
                                std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return N;
}

// A number into an integer or float member; the message when it does not fit.
template <class T>
std::optional<std::string> convert_number(const Number& n, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    switch (n.kind) {
      case Number::Kind::Unsigned:
        out = static_cast<T>(n.unsigned_value);
        break;
      case Number::Kind::Signed:
        out = static_cast<T>(n.signed_value);
        break;
      case Number::Kind::Float:
        out = static_cast<T>(n.float_value);
        break;
    }
    return std::nullopt;
  } else {
    using limits = std::numeric_limits<T>;
    switch (n.kind) {
      case Number::Kind::Unsigned:
        if (n.unsigned_value <= static_cast<std::uint64_t>(limits::max())) {
          out = static_cast<T>(n.unsigned_value);
          return std::nullopt;
        }
        return invalid_value(found_unsigned(n.unsigned_value), need_of<T>());
      case Number::Kind::Signed:
        if (std::in_range<T>(n.signed_value)) {
          out = static_cast<T>(n.signed_value);
          return std::nullopt;
        }
        return invalid_value(found_signed(n.signed_value), need_of<T>());
      case Number::Kind::Float:
        break;
    }
    return invalid_type(found_float(n.float_value), need_of<T>());
  }
}

template <class E>
bool enum_from_word(std::string_view word, E& out) {
  const std::size_t index = find_name(enum_words<E>, word);
  if (index == enum_words<E>.size()) return false;
  out = Enum<E>::words[index].first;
  return true;
}

// ---- Reading JSON text ----

template <class T>
bool read_text(TextReader& r, T& out);

template <class R, std::size_t... I>
bool read_member_text(TextReader& r, R& out, std::size_t index, std::index_sequence<I...>) {
  bool ok = false;
  (void)((I == index &&
          ((ok = read_text(r, out.*(std::get<I>(Record<R>::members).pointer))), true)) ||
         ...);
  return ok;
}

template <class R>
bool read_record_text(TextReader& r, R& out) {
  constexpr auto& keys = member_keys<R>;
  constexpr std::size_t count = keys.size();
  if (!r.enter()) return false;
  r.bump();
  std::array<bool, count> seen{};
  std::string scratch;
  for (bool first = true;;) {
    const int step = r.object_next(first);
    if (step < 0) return false;
    if (step == 0) break;
    std::string_view key;
    if (!r.string(key, scratch)) return false;
    const std::size_t index = find_name(keys, key);
    if (index == count) {
      if constexpr (skips_unknown<R>::value) {
        if (!r.object_colon() || !r.skip_ignored()) return false;
        continue;
      }
      r.fail_unplaced(unknown_field(key, keys));
      r.recover_object();
      return false;
    }
    if (seen[index]) {
      r.fail_unplaced(duplicate_field(key));
      r.recover_object();
      return false;
    }
    seen[index] = true;
    if (!r.object_colon()) return false;
    if (!read_member_text(r, out, index, std::make_index_sequence<count>{})) {
      r.recover_object();
      return false;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen[i] && member_required<R>[i]) {
      r.fail_unplaced(missing_field(keys[i]));
      r.recover_object();
      return false;
    }
  }
  r.close();
  return true;
}

template <class T>
bool read_vector_text(TextReader& r, std::vector<T>& out) {
  if (!r.enter()) return false;
  r.bump();
  out.clear();
  for (bool first = true;;) {
    const int step = r.list_next(first);
    if (step < 0) return false;
    if (step == 0) break;
    T element{};
    if (!read_text(r, element)) return false;
    out.push_back(std::move(element));
  }
  r.close();
  return true;
}

template <class T>
bool read_text(TextReader& r, T& out) {
  const int c = r.peek_token();
  if (c == -1) return r.fail_next("EOF while parsing a value");
  if constexpr (is_optional<T>::value) {
    if (c == 'n') {
      r.bump();
      if (!r.literal("ull")) return false;
      out.reset();
      return true;
    }
    return read_text(r, out.emplace());
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (c != '"') return r.invalid_type(need_of<T>());
    r.bump();
    std::string scratch;
    std::string_view text;
    if (!r.string(text, scratch)) return false;
    if (text.data() == scratch.data()) {
      out = std::move(scratch);
    } else {
      out.assign(text);
    }
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (c != 't' && c != 'f') return r.invalid_type(need_of<T>());
    r.bump();
    out = c == 't';
    return r.literal(c == 't' ? "rue" : "alse");
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (c != '-' && (c < '0' || c > '9')) return r.invalid_type(need_of<T>());
    Number n;
    if (!r.number(n)) return false;
    if (auto message = convert_number(n, out)) return r.fail_consumed(std::move(*message));
    return true;
  } else if constexpr (is_enum<T>::value) {
    if (c != '"') return r.invalid_type(need_of<T>());
    r.bump();
    std::string scratch;
    std::string_view word;
    if (!r.string(word, scratch)) return false;
    if (!enum_from_word(word, out)) return r.fail_consumed(unknown_variant(word, enum_words<T>));
    return true;
  } else if constexpr (is_vector<T>::value) {
    if (c != '[') return r.invalid_type(need_of<T>());
    return read_vector_text(r, out);
  } else if constexpr (is_record<T>::value) {
    if (c != '{') return r.invalid_type(need_of<T>());
    return read_record_text(r, out);
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: describe it with json::Record");
  }
}

// ---- Reading a parsed value ----

inline bool fail(std::string& message, std::string text) {
  message = std::move(text);
  return false;
}

std::string found_value(const nlohmann::json& value);
bool number_of(const nlohmann::json& value, Number& out);

template <class T>
bool read_value(const nlohmann::json& v, T& out, std::string& message);

template <class R, std::size_t... I>
bool read_member_value(const nlohmann::json& v, R& out, std::size_t index, std::string& message,
                       std::index_sequence<I...>) {
  bool ok = false;
  (void)((I == index &&
          ((ok = read_value(v, out.*(std::get<I>(Record<R>::members).pointer), message)), true)) ||
         ...);
  return ok;
}

template <class T>
bool read_value(const nlohmann::json& v, T& out, std::string& message) {
  if constexpr (is_optional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    return read_value(v, out.emplace(), message);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return fail(message, invalid_type(found_value(v), need_of<T>()));
    out = v.get_ref<const std::string&>();
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_boolean()) return fail(message, invalid_type(found_value(v), need_of<T>()));
    out = v.get<bool>();
    return true;
  } else if constexpr (std::is_arithmetic_v<T>) {
    Number n;
    if (!number_of(v, n)) return fail(message, invalid_type(found_value(v), need_of<T>()));
    if (auto failure = convert_number(n, out)) return fail(message, std::move(*failure));
    return true;
  } else if constexpr (is_enum<T>::value) {
    if (!v.is_string()) return fail(message, invalid_type(found_value(v), need_of<T>()));
    const auto& word = v.get_ref<const std::string&>();
    if (!enum_from_word(word, out)) return fail(message, unknown_variant(word, enum_words<T>));
    return true;
  } else if constexpr (is_vector<T>::value) {
    if (!v.is_array()) return fail(message, invalid_type(found_value(v), need_of<T>()));
    out.clear();
    out.reserve(v.size());
    for (const auto& item : v) {
      typename T::value_type element{};
      if (!read_value(item, element, message)) return false;
      out.push_back(std::move(element));
    }
    return true;
  } else if constexpr (is_record<T>::value) {
    if (!v.is_object()) return fail(message, invalid_type(found_value(v), need_of<T>()));
    constexpr auto& keys = member_keys<T>;
    constexpr std::size_t count = keys.size();
    std::array<bool, count> seen{};
    // A parsed object holds each name once, in its own (sorted) order.
    for (const auto& [key, item] : v.items()) {
      const std::size_t index = find_name(keys, key);
      if (index == count) {
        if constexpr (skips_unknown<T>::value) continue;
        return fail(message, unknown_field(key, keys));
      }
      seen[index] = true;
      if (!read_member_value(item, out, index, message, std::make_index_sequence<count>{})) {
        return false;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!seen[i] && member_required<T>[i]) return fail(message, missing_field(keys[i]));
    }
    return true;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: describe it with json::Record");
  }
}

// The fast path of Args for a byte list: straight from the member's text.
Parsed<std::vector<std::uint8_t>> read_byte_list(std::string_view text);

}  // namespace detail

template <class T>
Parsed<T> from_text(std::string_view text) {
  detail::TextReader reader(text);
  T value{};
  if (!detail::read_text(reader, value) || !reader.end()) {
    reader.place();
    return error::unexpected(reader.take_error());
  }
  return value;
}

template <class T>
Parsed<T> from_value(const nlohmann::json& value) {
  T out{};
  std::string message;
  if (!detail::read_value(value, out, message)) return error::unexpected(Error{std::move(message)});
  return out;
}

template <class T>
std::optional<Parsed<T>> Args::get(std::string_view key) const {
  const auto found = this->text(key);
  if (!found) return std::nullopt;
  const std::string_view text = *found;
  if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    return detail::read_byte_list(text);
  } else {
    auto document = parse_document(text);
    if (!document) return Parsed<T>(error::unexpected(std::move(document).error()));
    return from_value<T>(*document);
  }
}

}  // namespace json
