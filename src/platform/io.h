// File functions of the engine bridge: the preset reader's symlink guard, the conversion of
// file-system failures into CommandErrors, and the one reader of stored files that the engine
// bridge and the theme library share.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "error/result.h"

namespace platform {

// Turns a file-system failure (or a path service's text) into a CommandError with one code and
// the failure's own text.
struct IoError {
  std::string_view code;
  error::CommandError operator()(const std::error_code& failure) const;
  error::CommandError operator()(std::string_view text) const;
};
inline IoError io_error(std::string_view code) {
  return IoError{code};
}

// Refuses a path whose last component is a symbolic link, without following it:
// READ_BUNDLED_THEME_PATH_FAILED when its metadata cannot be read,
// BUNDLED_THEME_SYMLINK_FORBIDDEN for a link.
error::Result<error::Unit> reject_symlink(const std::filesystem::path& path);

// True when the path is a regular file, following symbolic links; an unreadable path is not.
bool regular_file_exists(const std::filesystem::path& path);

// Owns one file descriptor and closes it.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Why a stored file was refused without its content being taken.
enum class StoredFileFault {
  TooLarge = 1,  // more bytes than a valid file of its kind can have
  NotRegular,    // a FIFO, a device or a socket (a directory fails with EISDIR)
};
std::error_code make_error_code(StoredFileFault fault);
// True for either fault: the file is there but is no file of its kind at all.
bool is_stored_file_fault(const std::error_code& failure);

enum class FinalLink { Follow, Refuse };

// Reads a stored file whole: only a regular file, and only up to `max_bytes`. The open never
// blocks (a FIFO or a device cannot hold the thread), a file whose measured size, or whose content
// while it is read, exceeds the bound fails with StoredFileFault::TooLarge after at most
// `max_bytes` + 1 bytes, so memory stays within the bound whatever was planted. With
// FinalLink::Refuse a final symbolic link fails to open (ELOOP). `path` is resolved against the
// open directory `dir_fd` (AT_FDCWD: the working directory), so that several files can be read
// from one directory even while its name is moved.
template <class Buffer>
error::Expected<Buffer, std::error_code> read_stored_file_at(int dir_fd,
                                                             const std::filesystem::path& path,
                                                             std::size_t max_bytes, FinalLink link);
extern template error::Expected<std::string, std::error_code> read_stored_file_at<std::string>(
    int, const std::filesystem::path&, std::size_t, FinalLink);
extern template error::Expected<std::vector<std::uint8_t>, std::error_code>
read_stored_file_at<std::vector<std::uint8_t>>(int, const std::filesystem::path&, std::size_t,
                                               FinalLink);

// The same for a plain path, as text.
error::Expected<std::string, std::error_code> read_stored_file(const std::filesystem::path& path,
                                                               std::size_t max_bytes,
                                                               FinalLink link = FinalLink::Follow);

// A path as UTF-8 text for messages, invalid bytes shown as U+FFFD.
std::string display(const std::filesystem::path& path);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::StoredFileFault> : std::true_type {};
