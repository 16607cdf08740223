// The one error record of every command and of the operations behind them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace json {
struct Error;
}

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

  // Every failure of the record reader or writer, whatever the document.
  static CommandError from_json(const json::Error& failure);

  // {"code":...,"message":...}, compact, in that order.
  std::string to_json() const;

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

}  // namespace error
