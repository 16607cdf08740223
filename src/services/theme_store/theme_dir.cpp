#include "services/theme_store/theme_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "error/codes.h"
#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

error::Result<std::string> ThemeDir::read(std::string_view file, std::size_t max_bytes,
                                          std::string_view code, io::FinalLink link) const {
  return read_text_file_at(fd, std::filesystem::path(file), max_bytes, code, link, &refused);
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
