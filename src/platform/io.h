// File functions of the engine bridge: the preset reader's symlink guard, the conversion of
// file-system failures into CommandErrors, and whole-file reading.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "error/result.h"

namespace platform {

// Turns a file-system failure (or a path service's text) into a CommandError with one code and
// the failure's own text.
struct IoError {
  std::string_view code;
  error::CommandError operator()(const std::error_code& failure) const;
  error::CommandError operator()(std::string_view text) const;
};
inline IoError io_error(std::string_view code) {
  return IoError{code};
}

// Refuses a path whose last component is a symbolic link, without following it:
// "READ_BUNDLED_THEME_PATH_FAILED" when its metadata cannot be read,
// "BUNDLED_THEME_SYMLINK_FORBIDDEN" for a link.
error::Result<error::Unit> reject_symlink(const std::filesystem::path& path);

// True when the path is a regular file, following symbolic links; an unreadable path is not.
bool regular_file_exists(const std::filesystem::path& path);

// The whole file as bytes.
error::Expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path);

// A path as UTF-8 text for messages, invalid bytes shown as U+FFFD.
std::string display(const std::filesystem::path& path);

}  // namespace platform
