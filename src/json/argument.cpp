/*
 * Builds the two texts that refuse an argument; argument() nests the missing-key reason inside the
 * invalid-args text, so it names the command twice.
 */
#include "json/argument.h"

namespace json {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

}  // namespace json
