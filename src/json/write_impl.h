// Template definitions of the record writer (included by json/json.h).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "json/describe.h"
#include "json/traits.h"

namespace json {

namespace detail {

void write_unsigned(std::string& out, std::uint64_t value);
void write_signed(std::string& out, std::int64_t value);
void write_f64(std::string& out, double value);
// A line break and two spaces per level.
void write_indent(std::string& out, int level);

// level < 0 writes the compact form; otherwise the indented form at that nesting level.
template <class T>
void write_value(std::string& out, const T& value, int level);

// Opens the next entry of an object or list: the comma and, when indented, its own line.
inline void next_entry(std::string& out, bool& first, int level) {
  // exchange hands back the old flag and clears it, so a comma comes before every entry except the
  // first.
  if (!std::exchange(first, false)) out.push_back(',');
  // Entries sit one level deeper than their brackets; the compact form (level < 0) gets no line
  // breaks.
  if (level >= 0) write_indent(out, level + 1);
}

inline void close_container(std::string& out, bool empty, int level, char bracket) {
  // A non-empty container closes on its own line at its own level; an empty one stays "[]" or "{}"
  // even when indented.
  if (!empty && level >= 0) write_indent(out, level);
  out.push_back(bracket);
}

template <class R, class M>
void write_member(std::string& out, const R& record, const Field<R, M>& field, bool& first,
                  int level) {
  const M& member = record.*(field.pointer);
  if constexpr (is_optional<M>::value) {
    // An absent optional member marked Omit is left out, key and comma included; otherwise the
    // absent value is written as null by write_value.
    if (!member && field.when_absent == Absent::Omit) return;
  }
  next_entry(out, first, level);
  write_string(out, field.key);
  out.append(level >= 0 ? ": " : ":");
  // The compact level stays -1 through every nesting; an indented value goes one level deeper than
  // its object, so {a: 1} becomes "{", a line "  \"a\": 1", then "}".
  write_value(out, member, level + (level >= 0 ? 1 : 0));
}

template <class T>
void write_value(std::string& out, const T& value, int level) {
  if constexpr (is_optional<T>::value) {
    if (value) {
      write_value(out, *value, level);
    } else {
      out.append("null");
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    write_string(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.append(value ? "true" : "false");
  } else if constexpr (is_integer_v<T> && std::is_signed_v<T>) {
    write_signed(out, value);
  } else if constexpr (is_integer_v<T>) {
    write_unsigned(out, value);
  } else if constexpr (std::is_same_v<T, float>) {
    write_f32(out, value);
  } else if constexpr (std::is_same_v<T, double>) {
    write_f64(out, value);
  } else if constexpr (is_enum<T>::value) {
    // Linear search over the declared pairs; the first pair whose value matches gives the word.
    for (const auto& [item, word] : Enum<T>::words) {
      if (item == value) return write_string(out, word);
    }
    out.append("null");  // not a declared value: nothing can read it back
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    // The compact form takes the table-driven fast path; the indented form writes each byte on its
    // own line.
    if (level < 0) return write_byte_list(out, value);
    out.push_back('[');
    bool first = true;
    for (const auto byte : value) {
      next_entry(out, first, level);
      write_unsigned(out, byte);
    }
    close_container(out, value.empty(), level, ']');
  } else if constexpr (is_vector<T>::value) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : value) {
      next_entry(out, first, level);
      // Compact items stay at -1; indented items go one level deeper than the list.
      write_value(out, item, level < 0 ? level : level + 1);
    }
    close_container(out, value.empty(), level, ']');
  } else if constexpr (is_record<T>::value) {
    out.push_back('{');
    bool first = true;
    std::apply([&](const auto&... field) { (write_member(out, value, field, first, level), ...); },
               Record<T>::members);
    // first is still true when no member was written, including when every member was omitted, so
    // the object closes as "{}".
    close_container(out, first, level, '}');
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: describe it with json::Record");
  }
}

}  // namespace detail

template <class T>
std::string to_compact(const T& value) {
  std::string out;
  // -1 selects the compact form throughout.
  detail::write_value(out, value, -1);
  return out;
}

template <class T>
std::string to_pretty(const T& value) {
  std::string out;
  // Level 0 starts the indented form with the outer brackets at no indent.
  detail::write_value(out, value, 0);
  return out;
}

}  // namespace json
