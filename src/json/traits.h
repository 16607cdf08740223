// Compile-time facts about the member types that the record reader and writer handle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "json/describe.h"

namespace json::detail {

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
inline constexpr bool is_integer_v =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

// Whether the record skips members that it does not declare instead of refusing them.
template <class R, class = void>
struct skips_unknown : std::false_type {};
template <class R>
struct skips_unknown<R, std::void_t<decltype(Record<R>::skip_unknown_members)>>
    : std::bool_constant<Record<R>::skip_unknown_members> {};

template <class R>
inline constexpr std::size_t member_count_v =
    std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::members)>>;

// The record's member names in declared order.
template <class R>
inline constexpr auto member_keys = std::apply(
    [](const auto&... field) {
      return std::array<std::string_view, sizeof...(field)>{field.key...};
    },
    Record<R>::members);

// Whether each member must be present when read (every member that is not std::optional).
template <class R>
inline constexpr auto member_required = std::apply(
    [](const auto&... field) {
      return std::array<bool, sizeof...(field)>{
          !is_optional<typename std::remove_cvref_t<decltype(field)>::member_type>::value...};
    },
    Record<R>::members);

// The enumeration's words in declared order.
template <class E>
inline constexpr auto enum_words = [] {
  std::array<std::string_view, Enum<E>::words.size()> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = Enum<E>::words[i].second;
  return words;
}();

// What a value of type T is called in "invalid type" and "invalid value" messages.
template <class T>
std::string need_of() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "a string";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "a boolean";
  } else if constexpr (is_integer_v<T>) {
    return (std::is_signed_v<T> ? "i" : "u") + std::to_string(sizeof(T) * 8);
  } else if constexpr (std::is_same_v<T, float>) {
    return "f32";
  } else if constexpr (std::is_same_v<T, double>) {
    return "f64";
  } else if constexpr (is_vector<T>::value) {
    return "a sequence";
  } else if constexpr (is_optional<T>::value) {
    return need_of<typename T::value_type>();
  } else if constexpr (is_enum<T>::value) {
    return "enum " + std::string(Enum<T>::name);
  } else if constexpr (is_record<T>::value) {
    return "struct " + std::string(Record<T>::name);
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: describe it with json::Record");
  }
}

}  // namespace json::detail
