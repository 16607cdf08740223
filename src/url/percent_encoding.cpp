#include "url/percent_encoding.h"

#include <array>

namespace url {
namespace {

using Table = std::array<bool, 128>;

constexpr Table make_table(std::string_view extra, const Table* base) {
  Table table{};
  if (base != nullptr) {
    table = *base;
  } else {
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table[0x7F] = true;
  }
  for (char c : extra) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr Table kC0 = make_table("", nullptr);
constexpr Table kFragment = make_table(" \"<>`", &kC0);
constexpr Table kQuery = make_table(" \"#<>", &kC0);
constexpr Table kSpecialQuery = make_table("'", &kQuery);
constexpr Table kPath = make_table("?^`{}", &kQuery);
constexpr Table kUserinfo = make_table("/:;=@[\\]^|", &kPath);
constexpr Table kComponent = make_table("$%&+,", &kUserinfo);

constexpr const Table& table_of(EncodeSet set) {
  switch (set) {
    case EncodeSet::c0_control:
      return kC0;
    case EncodeSet::fragment:
      return kFragment;
    case EncodeSet::query:
      return kQuery;
    case EncodeSet::special_query:
      return kSpecialQuery;
    case EncodeSet::path:
      return kPath;
    case EncodeSet::userinfo:
      return kUserinfo;
    case EncodeSet::component:
      return kComponent;
  }
  return kC0;
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  return byte >= 0x80 || table_of(set)[byte];
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  for (char c : bytes) append_encoded(out, static_cast<unsigned char>(c), set);
}

bool is_hex_digit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '%' && i + 2 < text.size() && is_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
        is_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                      hex_value(static_cast<unsigned char>(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace url
