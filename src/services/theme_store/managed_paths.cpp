#include "services/theme_store/managed_paths.h"

#include <fcntl.h>
#include "error/codes.h"

#include <system_error>
#include <utility>

namespace services::theme_store {

error::Result<error::Unit> reject_symlink(const std::filesystem::path& path) {
  return reject_symlink_at(AT_FDCWD, path, path);
}

error::Result<error::Unit> reject_symlink_at(int dir_fd, const std::filesystem::path& path,
                                             const std::filesystem::path& shown) {
  auto link = io::is_symlink_at(dir_fd, path);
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

namespace {

bool is_link(int dir_fd, const std::filesystem::path& file) {
  auto link = io::is_symlink_at(dir_fd, file);
  return link && *link;
}

}  // namespace

error::Result<std::string> read_text_file_at(int dir_fd, const std::filesystem::path& file,
                                             std::size_t max_bytes, std::string_view code,
                                             FinalLink link, bool* refused) {
  auto text = io::read_stored_file_at<std::string>(dir_fd, file, max_bytes, link);
  if (text) return std::move(text).value();
  // A directory keeps the system's word (EISDIR) in the message, but is no more a file of its
  // kind than a FIFO is; nor is a refused link (ELOOP), dangling, looping or not, nor a followed
  // link that leads nowhere (dangling, ENOENT, or a loop, ELOOP). A file that is simply missing is
  // none of these.
  const bool link_fault =
      text.error() == std::errc::too_many_symbolic_link_levels ||
      (link == FinalLink::Follow && text.error() == std::errc::no_such_file_or_directory &&
       is_link(dir_fd, file));
  if (refused != nullptr && (io::is_stored_file_fault(text.error()) ||
                             text.error() == std::errc::is_a_directory || link_fault)) {
    *refused = true;
  }
  return error::fail(io::io_error_with_os_number(code, text.error()));
}

}  // namespace services::theme_store
