// Semantic Versioning 2.0.0 (https://semver.org/spec/v2.0.0.html) parsing with descriptive faults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error/expected.h"

namespace semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated pre-release identifiers, empty when there are none
  std::string build;  // dot-separated build metadata, empty when there is none
  friend bool operator==(const Version&, const Version&) = default;
};

// The whole text must be one version: no prefix, no white space. A failure describes the first
// fault, such as "unexpected character 'v' while parsing major version number".
error::Expected<Version, std::string> parse(std::string_view text);

}  // namespace semver
