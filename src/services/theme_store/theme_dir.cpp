#include "services/theme_store/theme_dir.h"

#include <system_error>
#include <utility>

#include "error/codes.h"
#include "io/io_error.h"

namespace services::theme_store {

namespace {

// True when `failure` of a read that followed a link describes where the link leads: nothing
// there, a loop, a non-folder on the way, a name too long, a file this user may not read. Any
// other failure (no descriptor or memory left, the disk failing) would have met a plain file too.
bool describes_target(const std::error_code& failure) {
  using std::errc;
  return failure == errc::no_such_file_or_directory ||
         failure == errc::too_many_symbolic_link_levels || failure == errc::not_a_directory ||
         failure == errc::filename_too_long || failure == errc::permission_denied;
}

// What stood in the place of `file` (resolved against `dir_fd`) when its read failed with
// `failure`. A refused link fails to open with ELOOP; a followed one is at fault only for a failure
// that its target explains, no regular file there included.
FileFault fault_of(int dir_fd, const std::filesystem::path& file, const std::error_code& failure,
                   io::FinalLink link) {
  // A directory keeps the system's word (EISDIR) in the message, but is no more a file of its
  // kind than a FIFO is.
  const bool not_a_file = io::is_stored_file_fault(failure) || failure == std::errc::is_a_directory;
  if (link == io::FinalLink::Follow) {
    if (not_a_file || describes_target(failure)) {
      auto is_link = io::is_symlink_at(dir_fd, file);
      if (is_link && *is_link) return FileFault::Link;
    }
  } else if (failure == std::errc::too_many_symbolic_link_levels) {
    return FileFault::Link;
  }
  return not_a_file ? FileFault::NotAFile : FileFault::None;
}

}  // namespace

ThemeResult<std::string> read_stored_text(int dir_fd, const std::filesystem::path& file,
                                          std::size_t max_bytes, std::string_view code,
                                          io::FinalLink link, Wording wording) {
  auto text = io::read_stored_file_at<std::string>(dir_fd, file, max_bytes, link);
  if (text) return std::move(text).value();
  error::CommandError reported = wording == Wording::Library
                                     ? io::io_error_with_os_number(code, text.error())
                                     : io::io_error(code)(text.error());
  return error::unexpected(
      ThemeFailure(std::move(reported), fault_of(dir_fd, file, text.error(), link)));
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
