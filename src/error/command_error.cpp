/*
 * Maps JSON read faults to INVALID_MANIFEST_JSON and writes an error as a two-member JSON object.
 */
#include "error/command_error.h"

#include "error/codes.h"
#include "json/json.h"

namespace error {

CommandError CommandError::from_json(const json::Error& failure) {
  return CommandError(error::code::INVALID_MANIFEST_JSON, failure.message);
}

std::string CommandError::to_json() const {
  std::string out;
  // The 24 bytes cover the fixed {"code":, ,"message": and } (20 bytes) plus the four quotes the
  // two strings need.
  out.reserve(code.size() + message.size() + 24);
  out.append("{\"code\":");
  json::write_string(out, code);
  out.append(",\"message\":");
  json::write_string(out, message);
  out.push_back('}');
  return out;
}

}  // namespace error
