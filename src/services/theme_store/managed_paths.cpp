/*
 * Guards on managed theme paths that refuse symbolic links. The system's error number is kept when
 * a path cannot be examined.
 */
#include "services/theme_store/managed_paths.h"

#include <fcntl.h>

#include "error/codes.h"

namespace services::theme_store {

error::Result<error::Unit> reject_symlink(const std::filesystem::path& path) {
  // A relative path resolves against the current directory, and the path itself is named in the
  // message.
  return reject_symlink_at(AT_FDCWD, path, path);
}

error::Result<error::Unit> reject_symlink_at(int dir_fd, const std::filesystem::path& path,
                                             const std::filesystem::path& shown) {
  auto link = io::is_symlink_at(dir_fd, path);
  // A path that cannot be examined is reported as a read failure, separately from a path that is a
  // link.
  if (!link) {
    return error::fail(
        io::io_error_with_os_number(error::code::READ_THEME_PATH_FAILED, link.error()));
  }
  if (*link) {
    return error::fail(error::code::THEME_SYMLINK_FORBIDDEN,
                       "Managed theme path cannot be a symlink: " + io::path_text(shown));
  }
  return error::Unit{};
}

}  // namespace services::theme_store
