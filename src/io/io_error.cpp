/*
 * Turns a failed file-system call into a CommandError under the caller's code, either with the
 * failure's text alone or with its number appended; a stored-file fault keeps its text alone.
 */
#include "io/io_error.h"

#include <string>

#include "io/io.h"

namespace io {

error::CommandError IoError::operator()(const std::error_code& failure) const {
  return error::CommandError(code, failure.message());
}

error::CommandError IoError::operator()(std::string_view text) const {
  return error::CommandError(code, text);
}

error::CommandError io_error_with_os_number(std::string_view code, const std::error_code& failure) {
  if (is_stored_file_fault(failure)) return error::CommandError(code, failure.message());
  return error::CommandError(
      code, failure.message() + " (os error " + std::to_string(failure.value()) + ")");
}

error::CommandError io_error_with_os_number(std::string_view code, int errno_value) {
  // A bare errno is wrapped in the system category, so its message is the platform's text for that
  // number before the number is appended.
  return io_error_with_os_number(code, std::error_code(errno_value, std::system_category()));
}

}  // namespace io
