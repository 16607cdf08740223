// Fuzzes the version parser: it must end on every input, and an accepted version's parts must
// read back as the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "semver/semver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = semver::parse(text);
  if (!parsed) return 0;
  std::string again = std::to_string(parsed->major) + "." + std::to_string(parsed->minor) + "." +
                      std::to_string(parsed->patch);
  if (!parsed->pre.empty()) again += "-" + parsed->pre;
  if (!parsed->build.empty()) again += "+" + parsed->build;
  if (again != text) std::abort();
  return 0;
}
