// One argument of an IPC call, read by key from its arguments object with the record reader's
// rules, or the text with which the call is refused.
#pragma once

#include <string>
#include <string_view>

#include "error/expected.h"
#include "json/json.h"

namespace json {

// "invalid args `{key}` for command `{command}`: {reason}".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);
// "command {command} missing required key {key}".
std::string missing_key_reason(std::string_view command, std::string_view key);

// The member `key` read as T; when it is absent, or the reader refuses it (its own text is the
// reason), the refusal of the call.
template <class T>
error::Expected<T, std::string> argument(const Args& args, std::string_view command,
                                         std::string_view key) {
  auto member = args.get<T>(key);
  if (!member)
    return error::unexpected(invalid_args(command, key, missing_key_reason(command, key)));
  if (!*member) return error::unexpected(invalid_args(command, key, member->error().message));
  return std::move(*member).value();
}

}  // namespace json
