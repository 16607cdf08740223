#include <algorithm>

#include "json/json.h"

namespace json {

Parsed<Args> Args::parse(std::string_view text) {
  Args args;
  args.text_.assign(text);
  detail::TextReader reader(args.text_);
  if (reader.peek_token() != '{') {
    if (!reader.skip_value() || !reader.end()) return error::unexpected(reader.take_error());
    return args;
  }
  if (!reader.enter()) return error::unexpected(reader.take_error());
  reader.bump();
  std::string scratch;
  for (bool first = true;;) {
    const int step = reader.object_next(first);
    if (step < 0) return error::unexpected(reader.take_error());
    if (step == 0) break;
    std::string_view key;
    if (!reader.string(key, scratch) || !reader.object_colon()) {
      return error::unexpected(reader.take_error());
    }
    reader.peek_token();
    const std::size_t begin = reader.offset();
    if (!reader.skip_value()) return error::unexpected(reader.take_error());
    const std::pair<std::size_t, std::size_t> span{begin, reader.offset() - begin};
    const auto same = std::find_if(args.members_.begin(), args.members_.end(),
                                   [&](const auto& member) { return member.first == key; });
    if (same != args.members_.end()) {
      same->second = span;  // a repeated key keeps its last value
    } else {
      args.members_.emplace_back(std::string(key), span);
    }
  }
  reader.close();
  if (!reader.end()) return error::unexpected(reader.take_error());
  return args;
}

namespace detail {

Parsed<std::vector<std::uint8_t>> read_byte_list(std::string_view text) {
  // The text has passed the syntax check. The common form, integers 0 to 255 between commas and
  // white space, is decoded here; anything else takes the general path for its exact message.
  const char* p = text.data();
  const char* const end = p + text.size();
  std::vector<std::uint8_t> bytes;
  bool fast = p < end && *p == '[';
  if (fast) {
    bytes.reserve(static_cast<std::size_t>(std::count(p, end, ',')) + 1);
    ++p;
  }
  const auto skip_space = [&] {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
  };
  skip_space();
  if (fast && p < end && *p == ']') return bytes;
  while (fast) {
    skip_space();
    unsigned value = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
      ++digits;
    }
    if (digits == 0 || value > 255 || (p < end && (*p == '.' || *p == 'e' || *p == 'E'))) {
      fast = false;
      break;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    skip_space();
    if (p < end && *p == ',') {
      ++p;
      continue;
    }
    if (p < end && *p == ']') return bytes;
    fast = false;
  }
  auto document = parse_document(text);
  if (!document) return error::unexpected(std::move(document).error());
  return from_value<std::vector<std::uint8_t>>(*document);
}

}  // namespace detail
}  // namespace json
