#include "harness/request_line.h"

#include <optional>
#include <utility>
#include <vector>

#include "harness/base64.h"
#include "json/json.h"

namespace harness {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skip_space(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_space(text[at])) ++at;
}

// From the opening quote to just past the closing one.
void skip_string(std::string_view text, std::size_t& at) {
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] == '\\') ++at;
  }
  ++at;
}

void skip_value(std::string_view text, std::size_t& at) {
  int depth = 0;
  do {
    const char c = text[at];
    if (c == '"') {
      skip_string(text, at);
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (depth == 0) {
      // A number or a literal runs to the next delimiter.
      while (at < text.size() && !is_space(text[at]) && text[at] != ',' && text[at] != '}') ++at;
      return;
    }
    ++at;
  } while (depth > 0 && at < text.size());
}

// The raw text of each member value of an object text that is already known to be valid JSON.
// The text is kept as written so the commands read exactly what the caller sent.
std::vector<std::pair<std::string, std::string_view>> raw_members(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> members;
  std::size_t at = 0;
  skip_space(text, at);
  ++at;  // {
  for (;;) {
    skip_space(text, at);
    if (text[at] == '}') break;
    const std::size_t key_start = at;
    skip_string(text, at);
    auto key = json::from_text<std::string>(text.substr(key_start, at - key_start)).value();
    skip_space(text, at);
    ++at;  // :
    skip_space(text, at);
    const std::size_t value_start = at;
    skip_value(text, at);
    members.emplace_back(std::move(key), text.substr(value_start, at - value_start));
    skip_space(text, at);
    if (text[at] == ',') ++at;
  }
  return members;
}

error::Unexpected<std::string> refuse(std::string_view why) {
  return error::unexpected("invalid request line: " + std::string(why));
}

}  // namespace

error::Expected<RequestLine, std::string> parse_request_line(std::string_view line) {
  // The arguments reader checks the whole line's syntax without building a document, which
  // matters for lines that carry a 16 MiB byte list.
  const auto document = json::Args::parse(line);
  if (!document) return refuse(document.error().message);
  // A line that parsed holds at least one value, so it has a first non-blank character.
  if (line[line.find_first_not_of(" \t\r\n")] != '{') return refuse("expected a JSON object");
  // A member given twice counts once, with its last value, as the arguments reader keeps it.
  std::optional<std::string_view> raw_args;
  bool has_bytes = false;
  for (const auto& [key, value] : raw_members(line)) {
    if (key == "args") {
      raw_args = value;
    } else if (key == "bytes") {
      has_bytes = true;
    } else if (key != "cmd") {
      std::string quoted;
      json::write_string(quoted, key);
      return refuse("unknown member " + quoted);
    }
  }
  const auto cmd = document->get<std::string>("cmd");
  if (!cmd || !*cmd) return refuse("\"cmd\" must be a string");
  if (raw_args && has_bytes) return refuse("\"args\" and \"bytes\" exclude each other");

  // Without either member the call has an empty argument object, as the page's bridge sends.
  RequestLine request{std::move(*cmd).value(), std::string(raw_args.value_or("{}"))};
  if (has_bytes) {
    const auto bytes = document->get<std::string>("bytes");
    if (!*bytes) return refuse("\"bytes\" must be a base64 string");
    auto decoded = decode_base64(**bytes);
    if (!decoded) return refuse("\"bytes\" is not valid base64");
    request.payload = std::move(*decoded);
  }
  return request;
}

}  // namespace harness
