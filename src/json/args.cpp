#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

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
  std::unordered_map<std::string, std::size_t> index;  // key -> place in members_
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
    const auto [slot, added] = index.try_emplace(std::string(key), args.members_.size());
    if (added) {
      args.members_.emplace_back(slot->first, span);
    } else {
      args.members_[slot->second].second = span;  // a repeated key keeps its last value
    }
  }
  reader.close();
  if (!reader.end()) return error::unexpected(reader.take_error());
  return args;
}

std::optional<std::string_view> Args::text(std::string_view key) const {
  const auto found = std::find_if(members_.begin(), members_.end(),
                                  [&](const auto& member) { return member.first == key; });
  if (found == members_.end()) return std::nullopt;
  return std::string_view(text_).substr(found->second.first, found->second.second);
}

namespace detail {

Parsed<std::vector<std::uint8_t>> read_byte_list(std::string_view text) {
  // The text has passed the syntax check. The common form, integers 0 to 255 between commas and
  // white space, is decoded here; where that form ends, the general reader takes over for its
  // exact words, from that place on, so that a refusal costs no more than reading the list.
  // Only locals are touched in the loop: stores through a byte pointer may alias anything else.
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  if (p == end || *p != '[') {
    // Not a list at all: the general reader words what it is.
    TextReader reader(text);
    std::vector<std::uint8_t> bytes;
    if (read_text(reader, bytes)) return bytes;
    return error::unexpected(Error{reader.message()});
  }
  // Every element but the last takes at least two bytes ("0,"), so half the length bounds the
  // count without a counting pass.
  std::vector<std::uint8_t> bytes(text.size() / 2 + 1);
  std::uint8_t* out = bytes.data();
  const auto finish = [&]() -> std::vector<std::uint8_t> {
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    bytes.shrink_to_fit();  // the bound can be twice the count; the command keeps the list
    return std::move(bytes);
  };
  ++p;
  while (p < end && is_space(*p)) ++p;
  if (p < end && *p == ']') return std::vector<std::uint8_t>();
  bool at_element = true;  // where the loop stopped: before an element, or after one
  for (;;) {
    while (p < end && is_space(*p)) ++p;
    unsigned value = 0;
    int length = 0;
    const auto left = static_cast<std::size_t>(end - p);
    if (left >= 4) {
      length = small_integer(p, value);
    } else if (left > 0) {
      std::array<char, 4> tail = {' ', ' ', ' ', ' '};
      std::memcpy(tail.data(), p, left & 3);
      length = small_integer(tail.data(), value);
    }
    if (length == 0 || value > 255) break;
    *out++ = static_cast<std::uint8_t>(value);
    p += length;
    at_element = false;
    if (p < end && *p == ',') {
      ++p;
      at_element = true;
      continue;
    }
    while (p < end && is_space(*p)) ++p;
    if (p < end && *p == ',') {
      ++p;
      at_element = true;
      continue;
    }
    if (p < end && *p == ']') return finish();
    break;
  }
  // The rest of the list, read element by element with the general reader's rules; every byte
  // before this place was good.
  TextReader reader(std::string_view(p, static_cast<std::size_t>(end - p)));
  for (bool first = at_element;;) {
    const int step = reader.list_next(first);
    if (step < 0) return error::unexpected(reader.take_error());
    if (step == 0) return finish();
    std::uint8_t byte = 0;
    if (!read_text(reader, byte)) return error::unexpected(Error{reader.message()});
    *out++ = byte;
  }
}

}  // namespace detail
}  // namespace json
