// Domain to ASCII: UTS #46 processing as the URL Standard asks for it (non-transitional,
// CheckBidi and CheckJoiners on, CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off).
#pragma once

#include <string>
#include <string_view>

#include "url/parse_error.h"

namespace url {

// The input is the percent-decoded host as UTF-8 (invalid sequences count as U+FFFD).
ParseResult<std::string> domain_to_ascii(std::string_view domain);

}  // namespace url
