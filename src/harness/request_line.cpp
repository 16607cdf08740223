#include "harness/request_line.h"

#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/base64.h"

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
    auto key = nlohmann::json::parse(text.substr(key_start, at - key_start)).get<std::string>();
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
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    // Without the library's "[json.exception.parse_error.101] " tag.
    std::string_view what = e.what();
    if (const auto tag_end = what.find("] "); what.starts_with('[') && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    return refuse(what);
  }
  if (!document.is_object()) return refuse("expected a JSON object");
  for (const auto& [key, value] : document.items()) {
    if (key != "cmd" && key != "args" && key != "bytes") {
      return refuse("unknown member " + nlohmann::json(key).dump());
    }
  }
  const auto cmd = document.find("cmd");
  if (cmd == document.end() || !cmd->is_string()) return refuse("\"cmd\" must be a string");
  const bool has_args = document.contains("args");
  const bool has_bytes = document.contains("bytes");
  if (has_args && has_bytes) return refuse("\"args\" and \"bytes\" exclude each other");

  RequestLine request{cmd->get<std::string>(), std::string("{}")};
  if (has_bytes) {
    const auto& bytes = document.at("bytes");
    if (!bytes.is_string()) return refuse("\"bytes\" must be a base64 string");
    auto decoded = decode_base64(bytes.get_ref<const std::string&>());
    if (!decoded) return refuse("\"bytes\" is not valid base64");
    request.payload = std::move(*decoded);
  } else if (has_args) {
    // A member given twice counts once, with its last value, as in the parsed document.
    std::string_view raw;
    for (const auto& [key, value] : raw_members(line)) {
      if (key == "args") raw = value;
    }
    request.payload = std::string(raw);
  }
  return request;
}

}  // namespace harness
