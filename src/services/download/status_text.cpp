/*
 * Turns an HTTP status code into the text shown for a refused response: the decimal code, a space,
 * then the phrase found for it in a fixed table of code and phrase pairs.
 */
#include "services/download/status_text.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace services::download {
namespace {

// 200 and 300 to 399 are absent: they never reach a status text.
constexpr std::pair<long, std::string_view> kPhrases[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

// A linear search over the table where the first match wins; every code appears in it once, so the
// order of entries does not change the result. Zero or a negative code is looked up like any other
// and misses.
std::string status_text(long code) {
  const auto* found = std::find_if(std::begin(kPhrases), std::end(kPhrases),
                                   [code](const auto& entry) { return entry.first == code; });
  const std::string_view phrase =
      found != std::end(kPhrases) ? found->second : std::string_view("<unknown status code>");
  // The number is printed as given: 404 becomes "404 Not Found", while 999 has no entry and
  // becomes "999 <unknown status code>". A 200 that reached here would get the unknown text too.
  return std::to_string(code) + " " + std::string(phrase);
}

}  // namespace services::download
