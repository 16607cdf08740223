/*
 * Wraps POSIX and std::filesystem calls for the theme library, so that each step fails as an
 * error::CommandError carrying the caller's code and the system's message. Both writers share one
 * helper that loops over partial writes, then flushes and closes the file. Reads go through the
 * platform's stored-file reader, and the symlink guards stat the last component without following
 * it.
 */
#include "services/theme_store/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "error/codes.h"
#include "text/utf8.h"

namespace services::theme_store {

namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

error::Result<error::Unit> write_all(const fs::path& file, const void* data, std::size_t size,
                                     std::string_view code) {
  // Mode 0666 is reduced by the umask. O_TRUNC discards earlier content, so a rewrite leaves only
  // the new bytes.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return error::fail(io_error(code, errno));
  const auto* cursor = static_cast<const char*>(data);
  std::size_t left = size;
  // A write may store fewer bytes than asked, so the cursor advances by what was stored until
  // nothing is left. On EINTR the same chunk is tried again.
  while (left > 0) {
    const ssize_t written = ::write(fd, cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it, so the reason reported is the write's
      // own.
      const int saved = errno;
      ::close(fd);
      return error::fail(io_error(code, saved));
    }
    cursor += written;
    left -= static_cast<std::size_t>(written);
  }
  // A theme reported as stored must survive a power cut.
  if (::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    return error::fail(io_error(code, saved));
  }
  // A failed close also fails the whole write, with close's own errno.
  if (::close(fd) != 0) return error::fail(io_error(code, errno));
  return error::Unit{};
}

}  // namespace

error::CommandError io_error(std::string_view code, const std::error_code& failure) {
  // Stored-file faults (too large, not regular) keep only the message. Every other failure gets
  // the number appended, as in "Permission denied (os error 13)".
  if (platform::is_stored_file_fault(failure)) return error::CommandError(code, failure.message());
  return error::CommandError(
      code, failure.message() + " (os error " + std::to_string(failure.value()) + ")");
}

error::CommandError io_error(std::string_view code, int errno_value) {
  return io_error(code, std::error_code(errno_value, std::system_category()));
}

std::string path_text(const fs::path& path) {
  return text::decode_utf8_lossy(path.native());
}

error::Result<error::Unit> reject_symlink(const fs::path& path) {
  return reject_symlink_at(AT_FDCWD, path, path);
}

error::Result<error::Unit> reject_symlink_at(int dir_fd, const fs::path& path,
                                             const fs::path& shown) {
  struct stat info {};
  // With AT_SYMLINK_NOFOLLOW a link is seen as a link even when it dangles. A missing path fails
  // here as READ_THEME_PATH_FAILED.
  if (::fstatat(dir_fd, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return error::fail(io_error(error::code::READ_THEME_PATH_FAILED, errno));
  }
  if (S_ISLNK(info.st_mode)) {
    return error::fail(error::code::THEME_SYMLINK_FORBIDDEN,
                       "Managed theme path cannot be a symlink: " + path_text(shown));
  }
  return error::Unit{};
}

bool path_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

error::Result<error::Unit> make_directories(const fs::path& dir, std::string_view code) {
  std::error_code failure;
  fs::create_directories(dir, failure);
  if (failure) return error::fail(io_error(code, failure));
  return error::Unit{};
}

error::Result<error::Unit> make_directory(const fs::path& dir, std::string_view code) {
  // An existing entry fails with EEXIST.
  if (::mkdir(dir.c_str(), 0777) != 0) return error::fail(io_error(code, errno));
  return error::Unit{};
}

error::Result<error::Unit> write_file(const fs::path& file, std::span<const std::uint8_t> bytes,
                                      std::string_view code) {
  return write_all(file, bytes.data(), bytes.size(), code);
}

error::Result<error::Unit> write_file(const fs::path& file, std::string_view text,
                                      std::string_view code) {
  return write_all(file, text.data(), text.size(), code);
}

error::Result<std::string> read_text_file_at(int dir_fd, const fs::path& file,
                                             std::size_t max_bytes, std::string_view code,
                                             FinalLink link, bool* refused) {
  auto text = platform::read_stored_file_at<std::string>(dir_fd, file, max_bytes, link);
  if (text) return std::move(text).value();
  // `refused` is only ever set, never cleared. A failure that is no fault of the file's kind
  // leaves it as it was.
  if (refused != nullptr && platform::is_stored_file_fault(text.error())) *refused = true;
  return error::fail(io_error(code, text.error()));
}

void sync_directory(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void remove_tree_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::uint64_t modified_millis(const fs::path& path, std::error_code& failure) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // On failure the result is 0 and `failure` holds errno; on success `failure` is cleared, so a
    // real 0 can be told apart from an error.
    failure = last_error();
    return 0;
  }
  failure.clear();
  return modified_millis(info.st_mtim);
}

std::uint64_t modified_millis(const struct ::timespec& mtime) {
  if (mtime.tv_sec < 0) return 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const auto seconds = static_cast<std::uint64_t>(mtime.tv_sec);
  const auto millis = static_cast<std::uint64_t>(mtime.tv_nsec) / 1'000'000;
  // The result clamps to the largest value instead of wrapping; seconds * 1000 + millis overflows
  // only when seconds exceeds (max - millis) / 1000. For tv_sec 1 and tv_nsec 999999999, millis is
  // 999 and the result is 1999.
  if (seconds > (kMax - millis) / 1000) return kMax;
  return seconds * 1000 + millis;
}

}  // namespace services::theme_store
