// UTS #46 comes from ICU: libidn2 also applies IDNA 2008's DISALLOWED property after mapping, so
// it refuses symbols such as U+2665 that UTS #46 and the URL Standard accept, under every flag.
#include "url/idna.h"

#include <unicode/uidna.h>

#include <climits>

#include "url/utf8.h"

namespace url {
namespace {

// The checks that the URL Standard turns off (CheckHyphens and VerifyDnsLength false); ICU
// reports them but they do not make the name invalid.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The processor is immutable once opened and ICU allows concurrent use of it.
const UIDNA* processor() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* opened = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return instance;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
ParseResult<std::string> domain_to_ascii(std::string_view domain) {
  const auto failure = error::unexpected(ParseError::invalid_international_domain_name);
  if (utf8::is_ascii(domain)) {
    // Processing leaves an ASCII name as it is apart from lowercasing.
    std::string out(domain);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return out;
  }
  const UIDNA* idna = processor();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return failure;
  const auto length = static_cast<int32_t>(domain.size());
  // Mapping rarely grows a name; when it does, ICU reports the size it needs.
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t written = uidna_nameToASCII_UTF8(
        idna, domain.data(), length, out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(written), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return failure;
    out.resize(static_cast<std::size_t>(written));
    return out;
  }
  return failure;
}

}  // namespace url
