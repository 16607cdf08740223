// A failure of the JSON reader or writer, with the reader's own text.
#pragma once

#include <string>

#include "error/expected.h"

namespace json {

struct Error {
  // For JSON text this ends with " at line L column C".
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Parsed = error::Expected<T, Error>;

}  // namespace json
