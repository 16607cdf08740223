#include "services/theme_store/library_dir.h"

#include <utility>

#include "domain/library_layout.h"
#include "error/codes.h"
#include "io/dir.h"
#include "io/io.h"
#include "io/io_error.h"
#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

namespace {

// The library itself, never a link in its place; a link above it is the user's choice.
error::Expected<io::Fd, std::error_code> open_nofollow(const std::filesystem::path& library) {
  const auto parts = io::open_folder_of(library);
  if (!parts) return error::unexpected(parts.error());
  return io::open_dir_nofollow(parts->folder.get(), parts->name, io::OtherMount::Enter);
}

}  // namespace

error::Result<LibraryDir> open_library_for_writing(const std::filesystem::path& app_data_dir) {
  auto library = domain::library_layout::library_dir(app_data_dir);
  if (const auto failure = io::make_directories(library)) {
    return error::fail(
        io::io_error_with_os_number(error::code::CREATE_THEME_DIRECTORY_FAILED, failure));
  }
  if (auto guarded = reject_symlink(library); !guarded) return error::fail(guarded.error());
  // O_NOFOLLOW: the library cannot be swapped for a link between its guard and its opening.
  auto fd = open_nofollow(library);
  if (!fd) {
    return error::fail(
        io::io_error_with_os_number(error::code::CREATE_THEME_DIRECTORY_FAILED, fd.error()));
  }
  return LibraryDir{std::move(library), std::move(*fd)};
}

error::Expected<LibraryDir, std::error_code> open_library(const std::filesystem::path& library) {
  auto fd = open_nofollow(library);
  if (!fd) return error::unexpected(fd.error());
  return LibraryDir{library, std::move(*fd)};
}

}  // namespace services::theme_store
