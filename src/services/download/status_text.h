// The status text of a refused HTTP response: the code and its standard reason phrase.
#pragma once

#include <string>

namespace services::download {

// "404 Not Found"; a code without a standard phrase gets "<unknown status code>". The server's
// own reason phrase is never used.
std::string status_text(long code);

}  // namespace services::download
