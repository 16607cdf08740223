#include "services/theme_store/theme_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "error/codes.h"
#include "io/io_error.h"

namespace services::theme_store {

namespace {

// What stood in the place of `file` (resolved against `dir_fd`) when its read failed with
// `failure`. A followed link is one whatever stopped the read: a target missing, looping, behind a
// regular file, named too long, not to be read by this user, or no regular file. A refused link
// fails to open with ELOOP.
FileFault fault_of(int dir_fd, const std::filesystem::path& file, const std::error_code& failure,
                   io::FinalLink link) {
  if (link == io::FinalLink::Follow) {
    auto is_link = io::is_symlink_at(dir_fd, file);
    if (is_link && *is_link) return FileFault::Link;
  } else if (failure == std::errc::too_many_symbolic_link_levels) {
    return FileFault::Link;
  }
  // A directory keeps the system's word (EISDIR) in the message, but is no more a file of its
  // kind than a FIFO is.
  if (io::is_stored_file_fault(failure) || failure == std::errc::is_a_directory) {
    return FileFault::NotAFile;
  }
  return FileFault::None;
}

}  // namespace

ThemeResult<std::string> ThemeDir::read(std::string_view file, std::size_t max_bytes,
                                        std::string_view code, io::FinalLink link) const {
  const std::filesystem::path path(file);
  auto text = io::read_stored_file_at<std::string>(fd, path, max_bytes, link);
  if (text) return std::move(text).value();
  return error::unexpected(ThemeFailure(io::io_error_with_os_number(code, text.error()),
                                        fault_of(fd, path, text.error(), link)));
}

error::Expected<io::Fd, int> open_theme_dir(int at, const std::filesystem::path& name) {
  io::Fd dir(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.open()) return error::unexpected(errno);
  return dir;
}

bool still_in_place(const io::Fd& dir, int at, const std::filesystem::path& name,
                    io::FinalLink link) {
  return io::still_names(dir.get(), at, name, link);
}

error::Result<domain::manifest::ThemeManifest> checked_manifest(std::string_view text,
                                                                std::string_view theme_id) {
  auto manifest = domain::manifest::ThemeManifest::parse_and_validate(text);
  if (!manifest) return error::fail(std::move(manifest).error());
  if (manifest->id != theme_id) {
    return error::fail(error::code::THEME_ID_MISMATCH,
                       "Stored theme ID does not match its directory.");
  }
  return std::move(*manifest);
}

}  // namespace services::theme_store
