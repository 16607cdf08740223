/*
 * File helpers for the platform layer: I/O failures tagged with a command error code, a check that
 * refuses symlinked bundled theme paths, a whole-file read through POSIX calls, and lossy UTF-8
 * text of paths for messages.
 */
#include "platform/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "text/utf8.h"

namespace platform {

error::CommandError IoError::operator()(const std::error_code& failure) const {
  return error::CommandError(code, failure.message());
}

error::CommandError IoError::operator()(std::string_view text) const {
  return error::CommandError(code, text);
}

error::Result<error::Unit> reject_symlink(const std::filesystem::path& path) {
  std::error_code failure;
  const auto status = std::filesystem::symlink_status(path, failure);
  if (failure) return error::fail(io_error("READ_BUNDLED_THEME_PATH_FAILED")(failure));
  // A missing path can come back as a not_found status instead of an error; it becomes the same
  // failure with the no-such-file message.
  if (status.type() == std::filesystem::file_type::not_found) {
    return error::fail(io_error("READ_BUNDLED_THEME_PATH_FAILED")(
        std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  // symlink_status does not follow the last link, so a path that is itself a link is seen as one
  // here.
  if (std::filesystem::is_symlink(status)) {
    return error::fail("BUNDLED_THEME_SYMLINK_FORBIDDEN",
                       "Bundled theme path cannot be a symlink: " + display(path));
  }
  return error::Unit{};
}

bool regular_file_exists(const std::filesystem::path& path) {
  std::error_code ignored;
  // Any error, a missing path included, counts as false.
  return std::filesystem::is_regular_file(path, ignored);
}

error::Expected<std::string, std::error_code> read_bytes(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of processes started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error::unexpected(std::error_code(errno, std::generic_category()));
  std::string bytes;
  std::array<char, 65536> chunk{};
  for (;;) {
    // Reads 64 KiB at a time until read returns 0 at the end of the file.
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n > 0) {
      bytes.append(chunk.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) break;
    // A read cut short by a signal is retried.
    if (errno == EINTR) continue;
    // errno is saved first because close may overwrite it.
    const int code = errno;
    ::close(fd);
    return error::unexpected(std::error_code(code, std::generic_category()));
  }
  ::close(fd);
  return bytes;
}

std::string display(const std::filesystem::path& path) {
  // Bytes that are not valid UTF-8 are replaced, so any path can go into a message.
  return text::decode_utf8_lossy(path.native());
}

}  // namespace platform
