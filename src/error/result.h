// Result of an operation of the system: its value or one CommandError.
#pragma once

#include "error/command_error.h"
#include "error/expected.h"

namespace error {

template <class T>
using Result = Expected<T, CommandError>;

inline Unexpected<CommandError> fail(std::string_view code, std::string_view message) {
  return {CommandError(code, message)};
}
inline Unexpected<CommandError> fail(std::string_view code, std::string&& message) {
  return {CommandError(code, std::move(message))};
}
inline Unexpected<CommandError> fail(std::string_view code, const char* message) {
  return {CommandError(code, message)};
}
inline Unexpected<CommandError> fail(CommandError e) {
  return {std::move(e)};
}

}  // namespace error
