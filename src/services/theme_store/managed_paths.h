// The theme library's own guards on the paths it manages and its reads of them, worded with its
// codes and the number of the system's error (io/io_error.h). The file work itself is the
// native side's one toolkit (io/io.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.h"
#include "io/io.h"
#include "io/io_error.h"

namespace services::theme_store {

// Refuses a symbolic link (READ_THEME_PATH_FAILED when the path cannot be examined at all).
error::Result<error::Unit> reject_symlink(const std::filesystem::path& path);
// The guard with `path` resolved against `dir_fd`; `shown` is the path its message names.
error::Result<error::Unit> reject_symlink_at(int dir_fd, const std::filesystem::path& path,
                                             const std::filesystem::path& shown);

using io::FinalLink;

// Reads a stored file whole through the one reader of stored files (io/io.h): only a
// regular file of at most `max_bytes`, never blocking; any failure as `code` with its text.
// `file` is resolved against the open directory `dir_fd` (or AT_FDCWD). With FinalLink::Refuse a
// path that has become a symbolic link since its guard fails to open (ELOOP) instead of being
// followed out of the library.
error::Result<std::string> read_text_file_at(int dir_fd, const std::filesystem::path& file,
                                             std::size_t max_bytes, std::string_view code,
                                             FinalLink link = FinalLink::Refuse);

}  // namespace services::theme_store
