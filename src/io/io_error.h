// The two wordings of a file-system failure as a CommandError. Both reach the page, and the tests
// pin both, so each keeps its own: the engine bridge gives the system's text alone, the theme
// library adds the error's number.
#pragma once

#include <string_view>
#include <system_error>

#include "error/command_error.h"

namespace io {

// The engine bridge's wording: the failure's own text ("No such file or directory"), or a path
// service's text as it came.
struct IoError {
  std::string_view code;
  error::CommandError operator()(const std::error_code& failure) const;
  error::CommandError operator()(std::string_view text) const;
};
inline IoError io_error(std::string_view code) {
  return IoError{code};
}

// The theme library's wording: the failure's text with its number ("No such file or directory
// (os error 2)"); a stored file refused as no file of its kind (io/io.h) keeps its text
// alone, as it has no number of the system's.
error::CommandError io_error_with_os_number(std::string_view code, const std::error_code& failure);
error::CommandError io_error_with_os_number(std::string_view code, int errno_value);

}  // namespace io
