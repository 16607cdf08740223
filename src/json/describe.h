// How a record or an enumeration is described once for reading, writing and messages.
//
// A record type R is described by specialising json::Record<R>:
//
//   template <> struct json::Record<ThemeAuthor> {
//     static constexpr std::string_view name = "ThemeAuthor";   // "struct ThemeAuthor" in messages
//     static constexpr auto members = std::make_tuple(
//         json::field("name", &ThemeAuthor::name),
//         json::field("url", &ThemeAuthor::url));             // std::optional: may be absent or null
//   };
//
// A record that skips the members it does not declare (checking only that they are JSON) instead
// of refusing them adds `static constexpr bool skip_unknown_members = true;`.
//
// Declared order of `members` is the JSON order. A std::optional member is optional: absent and
// null both read as nullopt, and it is left out when written, unless it is declared with
// json::field_null_when_absent, which writes null instead.
//
// An enumeration E is described by specialising json::Enum<E>:
//
//   template <> struct json::Enum<Appearance> {
//     static constexpr std::string_view name = "Appearance";
//     static constexpr std::array words = {std::pair{Appearance::Light, std::string_view("light")}, ...};
//   };
//
// Member types: std::string, bool, std::uint8_t, std::uint32_t, std::uint64_t, float,
// std::vector<X>, std::optional<X>, described enumerations and described records.
#pragma once

#include <string_view>
#include <type_traits>

namespace json {

template <class R>
struct Record;  // specialise per record

template <class E>
struct Enum;  // specialise per enumeration

enum class Absent { Omit, WriteNull };

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*pointer;
  Absent when_absent = Absent::Omit;

  using record_type = R;
  using member_type = M;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*pointer) {
  return Field<R, M>{key, pointer, Absent::Omit};
}

template <class R, class M>
constexpr Field<R, M> field_null_when_absent(std::string_view key, M R::*pointer) {
  return Field<R, M>{key, pointer, Absent::WriteNull};
}

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(Record<T>::members)>> : std::true_type {};

template <class T, class = void>
struct is_enum : std::false_type {};
template <class T>
struct is_enum<T, std::void_t<decltype(Enum<T>::words)>> : std::true_type {};

}  // namespace json
