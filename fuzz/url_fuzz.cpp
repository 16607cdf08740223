// Fuzz target of the URL parser: any bytes, alone and against a fixed base; a URL that parses
// must serialise to a text that parses back to the same serialisation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "security/url_policy.h"
#include "url/url.h"

namespace {

void check_round_trip(const url::ParseResult<url::Url>& parsed) {
  if (!parsed) return;
  const std::string href = parsed->href();
  const auto again = url::parse(href);
  if (!again || again->href() != href) std::abort();
  // The components are pieces of the serialisation.
  if (!href.starts_with(parsed->protocol()) || !href.ends_with(parsed->hash()) ||
      href.find(parsed->pathname()) == std::string::npos ||
      href.find(parsed->search()) == std::string::npos ||
      href.find(parsed->host()) == std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const url::Url base = *url::parse("https://user:pass@themes.example:8443/a/b/c?q=1#f");
  check_round_trip(url::parse(input));
  check_round_trip(url::parse(input, &base));
  (void)security::url_policy::validate_public_https_url(input);
  return 0;
}
