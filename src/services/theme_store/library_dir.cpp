#include "services/theme_store/library_dir.h"

#include <fcntl.h>

#include <utility>

#include "domain/library_layout.h"
#include "error/codes.h"
#include "io/io.h"
#include "io/io_error.h"
#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

namespace {

io::Fd open_nofollow(const std::filesystem::path& library) {
  return io::Fd(::open(library.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
  io::Fd fd = open_nofollow(library);
  if (!fd.open()) {
    return error::fail(
        io::io_error_with_os_number(error::code::CREATE_THEME_DIRECTORY_FAILED, io::last_error()));
  }
  return LibraryDir{std::move(library), std::move(fd)};
}

error::Expected<LibraryDir, std::error_code> open_library(const std::filesystem::path& library) {
  io::Fd fd = open_nofollow(library);
  if (!fd.open()) return error::unexpected(io::last_error());
  return LibraryDir{library, std::move(fd)};
}

}  // namespace services::theme_store
