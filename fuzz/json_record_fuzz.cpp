// Fuzzes the JSON record layer: the typed reader on a nested record, the writers on whatever it
// accepts, and the generic document reader and the IPC arguments reader on the same text.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/json.h"

namespace fuzz {

enum class Tone { Light, Dark, Auto };

struct Leaf {
  std::string name;
  std::optional<std::string> url;
  std::optional<float> weight;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};

struct Node {
  std::uint32_t version = 0;
  std::uint64_t size = 0;
  std::uint8_t level = 0;
  bool flag = false;
  float x = 0;
  std::optional<float> y;
  Tone tone = Tone::Light;
  std::vector<Tone> tones;
  Leaf leaf;
  std::optional<Leaf> extra;
  std::vector<Leaf> leaves;
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> note;
  friend bool operator==(const Node&, const Node&) = default;
};

// Skips what it does not declare, at both levels.
struct Loose {
  std::string id;
  Leaf leaf;
  std::optional<std::vector<std::uint8_t>> bytes;
  friend bool operator==(const Loose&, const Loose&) = default;
};

}  // namespace fuzz

template <>
struct json::Enum<fuzz::Tone> {
  static constexpr std::string_view name = "Tone";
  static constexpr std::array words = {std::pair{fuzz::Tone::Light, std::string_view("light")},
                                       std::pair{fuzz::Tone::Dark, std::string_view("dark")},
                                       std::pair{fuzz::Tone::Auto, std::string_view("auto")}};
};

template <>
struct json::Record<fuzz::Leaf> {
  static constexpr std::string_view name = "Leaf";
  static constexpr auto members =
      std::make_tuple(json::field("name", &fuzz::Leaf::name), json::field("url", &fuzz::Leaf::url),
                      json::field("weight", &fuzz::Leaf::weight));
};

template <>
struct json::Record<fuzz::Node> {
  static constexpr std::string_view name = "Node";
  static constexpr auto members = std::make_tuple(
      json::field("version", &fuzz::Node::version), json::field("size", &fuzz::Node::size),
      json::field("level", &fuzz::Node::level), json::field("flag", &fuzz::Node::flag),
      json::field("x", &fuzz::Node::x), json::field("y", &fuzz::Node::y),
      json::field("tone", &fuzz::Node::tone), json::field("tones", &fuzz::Node::tones),
      json::field("leaf", &fuzz::Node::leaf), json::field("extra", &fuzz::Node::extra),
      json::field("leaves", &fuzz::Node::leaves), json::field("bytes", &fuzz::Node::bytes),
      json::field_null_when_absent("note", &fuzz::Node::note));
};

template <>
struct json::Record<fuzz::Loose> {
  static constexpr std::string_view name = "Loose";
  static constexpr bool skip_unknown_members = true;
  static constexpr auto members =
      std::make_tuple(json::field("id", &fuzz::Loose::id), json::field("leaf", &fuzz::Loose::leaf),
                      json::field("bytes", &fuzz::Loose::bytes));
};

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool finite(const fuzz::Leaf& leaf) {
  return !leaf.weight || std::isfinite(*leaf.weight);
}

// Non-finite floats are written as null, which cannot read back as the same value.
bool finite(const fuzz::Node& node) {
  if (!std::isfinite(node.x) || (node.y && !std::isfinite(*node.y))) return false;
  if (!finite(node.leaf) || (node.extra && !finite(*node.extra))) return false;
  for (const auto& leaf : node.leaves) {
    if (!finite(leaf)) return false;
  }
  return true;
}

void check_round_trip(const fuzz::Node& node) {
  if (!finite(node)) return;
  for (const auto& text : {json::to_compact(node), json::to_pretty(node)}) {
    const auto again = json::from_text<fuzz::Node>(text);
    check(again.has_value());
    check(*again == node);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto node = json::from_text<fuzz::Node>(text);
  const auto document = json::parse_document(text);
  const auto args = json::Args::parse(text);

  // The three readers share one syntax and one set of messages.
  check(document.has_value() == args.has_value());
  if (!document) check(document.error() == args.error());
  if (node) {
    check(document.has_value());
    check_round_trip(*node);
    const auto from_value = json::from_value<fuzz::Node>(*document);
    check(from_value.has_value());
    check(*from_value == *node);
  }

  // A record that skips undeclared members: what it reads is written and read back the same.
  const auto loose = json::from_text<fuzz::Loose>(text);
  if (loose && finite(loose->leaf)) {
    const auto again = json::from_text<fuzz::Loose>(json::to_pretty(*loose));
    check(again.has_value());
    check(*again == *loose);
  }

  // The byte-list fast path gives what the general reader gives, value or message.
  if (document && document->is_object()) {
    for (const auto& [key, value] : document->items()) {
      const auto fast = args->get<std::vector<std::uint8_t>>(key);
      check(fast.has_value());
      const auto general = json::from_value<std::vector<std::uint8_t>>(value);
      check(fast->has_value() == general.has_value());
      if (general) {
        check(**fast == *general);
      } else {
        check(fast->error() == general.error());
      }
    }
  }
  return 0;
}
