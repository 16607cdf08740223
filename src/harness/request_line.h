// One line of the harness's input: {"cmd": NAME, "args": VALUE} or {"cmd": NAME, "bytes": BASE64}.
#pragma once

#include <string>
#include <string_view>

#include "error/expected.h"
#include "ipc/ipc.h"

namespace harness {

struct RequestLine {
  std::string name;
  // "args" exactly as the line wrote it (`{}` when the line has neither member), or the decoded
  // "bytes".
  ipc::Payload payload;
};

// The request, or the text with which the harness rejects the line.
error::Expected<RequestLine, std::string> parse_request_line(std::string_view line);

}  // namespace harness
