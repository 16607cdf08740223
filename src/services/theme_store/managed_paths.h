// The theme library's own guards on the paths it manages, worded with its codes and the number of
// the system's error (io/io_error.h). The file work itself is the native side's one toolkit
// (io/io.h); stored files are read through theme_dir.h.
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

}  // namespace services::theme_store
