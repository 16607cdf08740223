// UTS #46 comes from ICU: libidn2 also applies IDNA 2008's DISALLOWED property after mapping, so
// it refuses symbols such as U+2665 that UTS #46 and the URL Standard accept, under every flag.
#include "url/idna.h"

#include <unicode/uidna.h>

#include <climits>

#include "text/utf8.h"

namespace url {
namespace {

// The checks that the URL Standard turns off (CheckHyphens and VerifyDnsLength false); ICU
// reports them but they do not make the name invalid.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Bytes of whole labels handed to ICU at once.
constexpr std::size_t kChunkSize = 1024;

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

// The four characters that UTS #46 maps to a label separator, as UTF-8.
std::size_t separator_length(std::string_view text, std::size_t i) {
  if (text[i] == '.') return 1;
  const std::string_view rest = text.substr(i);
  for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
    if (rest.starts_with(dot)) return dot.size();
  }
  return 0;
}

bool append_processed(std::string& out, std::string_view name) {
  const UIDNA* idna = processor();
  if (idna == nullptr || name.size() > INT32_MAX / 4) return false;
  const std::size_t start = out.size();
  // Mapping rarely grows a name; when it does, ICU reports the size it needs.
  std::size_t capacity = name.size() * 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + capacity);
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t written =
        uidna_nameToASCII_UTF8(idna, name.data(), static_cast<int32_t>(name.size()), &out[start],
                               static_cast<int32_t>(capacity), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && written >= 0) {
      capacity = static_cast<std::size_t>(written);
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0 || written < 0) return false;
    out.resize(start + static_cast<std::size_t>(written));
    return true;
  }
  return false;
}

}  // namespace

// https://url.spec.whatwg.org/#concept-domain-to-ascii
ParseResult<std::string> domain_to_ascii(std::string_view domain) {
  if (text::is_ascii(domain)) {
    // Processing leaves an ASCII name as it is apart from lowercasing.
    std::string out(domain);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return out;
  }
  // ICU's time grows with the number of labels times the length of the name, so a long name goes
  // to it in chunks of whole labels. Every name that DNS could carry is one chunk; only for longer
  // ones can the Bidi rule, which spans all labels, see less than the whole name.
  std::string out;
  out.reserve(domain.size() + 16);
  std::size_t chunk_start = 0;
  std::size_t i = 0;
  while (true) {
    const bool at_end = i >= domain.size();
    const std::size_t dot = at_end ? 0 : separator_length(domain, i);
    if (at_end || (dot != 0 && i - chunk_start >= kChunkSize)) {
      if (!append_processed(out, domain.substr(chunk_start, i - chunk_start))) {
        return error::unexpected(ParseError::invalid_international_domain_name);
      }
      if (at_end) break;
      out.push_back('.');
      chunk_start = i + dot;
    }
    i += dot != 0 ? dot : 1;
  }
  return out;
}

}  // namespace url
