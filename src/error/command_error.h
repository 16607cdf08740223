// The one error record of every command and of the operations behind them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace error {

struct CommandError {
  std::string code;
  std::string message;

  CommandError(std::string_view code_text, std::string_view message_text)
      : code(code_text), message(message_text) {}
  CommandError(std::string_view code_text, std::string&& message_text)
      : code(code_text), message(std::move(message_text)) {}
  CommandError(std::string_view code_text, const char* message_text)
      : code(code_text), message(message_text) {}

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

}  // namespace error
