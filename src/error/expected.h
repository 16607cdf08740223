// A value or an error: the result type of every fallible operation.
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace error {

// Wrapping the error lets Expected's constructors tell a failure from a value, even when T and E
// are the same type.
template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  // std::decay_t makes a reference argument be stored by value in the wrapper.
  return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  Expected(const T& value) : state_(std::in_place_index<0>, value) {}
  Expected(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Converts anything T can be built from, but not another Expected or a T itself, which the two
  // constructors above take. Without these exclusions the template would also match copies.
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Expected> &&
             !std::is_same_v<std::decay_t<U>, T>)
  Expected(U&& value) : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}
  // Explicit where the error converts only explicitly, as std::expected's.
  template <class G>
  explicit(!std::is_convertible_v<G, E>) Expected(Unexpected<G> failure)
      : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // A wrong-side access only asserts. Without assertions, std::get throws std::bad_variant_access.
  T& value() & {
    assert(has_value());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(has_value());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(has_value());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  // The && overloads move the value out, so std::move(*manifest) in parse_and_validate hands the
  // manifest over without copying it.
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & {
    assert(!has_value());
    return std::get<1>(state_);
  }
  const E& error() const& {
    assert(!has_value());
    return std::get<1>(state_);
  }
  E&& error() && {
    assert(!has_value());
    return std::get<1>(std::move(state_));
  }

 private:
  // Index 0 holds the value and index 1 the error. has_value tests the index alone.
  std::variant<T, E> state_;
};

// Success without a value.
struct Unit {
  // Every Unit equals every other, so Result<Unit> results compare by their error alone.
  friend bool operator==(Unit, Unit) = default;
};

}  // namespace error
