// The library directory held open by one operation: the names in it are made, moved and removed
// relative to the directory that was guarded, never through a path that a link swapped in
// meanwhile could lead elsewhere.
#pragma once

#include <filesystem>
#include <system_error>

#include "error/result.h"
#include "io/fd.h"

namespace services::theme_store {

struct LibraryDir {
  std::filesystem::path path;  // as messages and results name it
  io::Fd fd;                   // open for reading, so that its entries can be flushed to disk
};

// A writer's library: made with all missing parents (CREATE_THEME_DIRECTORY_FAILED), the symlink
// guard on it, then opened without following a link (CREATE_THEME_DIRECTORY_FAILED).
error::Result<LibraryDir> open_library_for_writing(const std::filesystem::path& app_data_dir);

// The library directory `library` opened without following a link; the system's error when it
// cannot be.
error::Expected<LibraryDir, std::error_code> open_library(const std::filesystem::path& library);

}  // namespace services::theme_store
