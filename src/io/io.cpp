#include "io/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <utility>

#include "text/utf8.h"

namespace io {

namespace {

class StoredFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "stored file"; }
  std::string message(int value) const override {
    switch (static_cast<StoredFileFault>(value)) {
      case StoredFileFault::TooLarge:
        return "File is larger than any valid file of its kind";
      case StoredFileFault::NotRegular:
        return "Not a regular file";
    }
    return "Unknown stored file fault";
  }
};

const StoredFileCategory kStoredFileCategory;

}  // namespace

std::error_code last_error() {
  return {errno, std::generic_category()};
}

bool refused_call(int errno_value) {
  return errno_value == ENOSYS || errno_value == EPERM;
}

std::error_code make_error_code(StoredFileFault fault) {
  return {static_cast<int>(fault), kStoredFileCategory};
}

bool is_stored_file_fault(const std::error_code& failure) {
  return failure.category() == kStoredFileCategory;
}

template <class Buffer>
error::Expected<Buffer, std::error_code> read_stored_file_at(int dir_fd,
                                                             const std::filesystem::path& path,
                                                             std::size_t max_bytes,
                                                             FinalLink link) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer that never comes; O_NOCTTY: a
  // terminal planted here must not become the process's controlling terminal.
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link == FinalLink::Refuse ? O_NOFOLLOW : 0);
  const Fd fd(::openat(dir_fd, path.c_str(), flags));
  if (!fd.open()) {
    const std::error_code failure = last_error();
    // A socket, or a device without a driver, cannot even be opened: still no regular file.
    struct stat info {};
    if ((failure.value() == ENXIO || failure.value() == ENODEV) &&
        ::fstatat(dir_fd, path.c_str(), &info,
                  link == FinalLink::Refuse ? AT_SYMLINK_NOFOLLOW : 0) == 0 &&
        !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      return error::unexpected(make_error_code(StoredFileFault::NotRegular));
    }
    return error::unexpected(failure);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return error::unexpected(last_error());
  // A directory keeps the system's own word for it, as reading it would have given.
  if (S_ISDIR(info.st_mode))
    return error::unexpected(std::error_code(EISDIR, std::generic_category()));
  if (!S_ISREG(info.st_mode))
    return error::unexpected(make_error_code(StoredFileFault::NotRegular));
  const auto measured = static_cast<std::uint64_t>(info.st_size);
  if (measured > max_bytes) return error::unexpected(make_error_code(StoredFileFault::TooLarge));
  // Room for the measured size and a byte more. A file measured as empty (as the files of /proc
  // are) is read on until its end, the buffer growing to the bound and one byte at most.
  Buffer buffer(static_cast<std::size_t>(measured) + 1, {});
  std::size_t filled = 0;
  for (;;) {
    if (filled == buffer.size()) {
      if (filled > max_bytes) return error::unexpected(make_error_code(StoredFileFault::TooLarge));
      buffer.resize(std::min(buffer.size() * 2, max_bytes + 1));
    }
    const ssize_t got = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return error::unexpected(last_error());
    }
    filled += static_cast<std::size_t>(got);
    // The measured size read with room to spare is the end of a file that did not grow: spare the
    // read that would say so.
    if (filled == measured && measured > 0) break;
  }
  if (filled > max_bytes) return error::unexpected(make_error_code(StoredFileFault::TooLarge));
  buffer.resize(filled);
  return buffer;
}

template error::Expected<std::string, std::error_code> read_stored_file_at<std::string>(
    int, const std::filesystem::path&, std::size_t, FinalLink);
template error::Expected<std::vector<std::uint8_t>, std::error_code>
read_stored_file_at<std::vector<std::uint8_t>>(int, const std::filesystem::path&, std::size_t,
                                               FinalLink);

bool still_names(int fd, int at, const std::filesystem::path& name, FinalLink link) {
  const int flags = link == FinalLink::Refuse ? AT_SYMLINK_NOFOLLOW : 0;
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::fstatat(at, name.c_str(), &named, flags) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

error::Expected<std::string, std::error_code> read_stored_file(const std::filesystem::path& path,
                                                               std::size_t max_bytes,
                                                               FinalLink link) {
  return read_stored_file_at<std::string>(AT_FDCWD, path, max_bytes, link);
}

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code write_file_flushed_at(int dir, const std::filesystem::path& name,
                                      std::string_view bytes) {
  Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.open()) return last_error();
  if (const auto failure = write_all(fd.get(), bytes)) return failure;
  // A theme reported as stored must survive a power cut.
  if (::fsync(fd.get()) != 0) return last_error();
  if (!fd.close()) return last_error();
  return {};
}

std::error_code make_directories(const std::filesystem::path& dir) {
  std::error_code failure;
  std::filesystem::create_directories(dir, failure);
  return failure;
}

void sync_directory(int dir) {
  ::fsync(dir);
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool regular_file_exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

error::Expected<bool, std::error_code> is_symlink_at(int dir_fd,
                                                     const std::filesystem::path& path) {
  struct stat info {};
  if (::fstatat(dir_fd, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return error::unexpected(last_error());
  }
  return S_ISLNK(info.st_mode);
}

std::uint64_t modified_millis(const struct ::timespec& mtime) {
  if (mtime.tv_sec < 0) return 0;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const auto seconds = static_cast<std::uint64_t>(mtime.tv_sec);
  const auto millis = static_cast<std::uint64_t>(mtime.tv_nsec) / 1'000'000;
  if (seconds > (kMax - millis) / 1000) return kMax;
  return seconds * 1000 + millis;
}

std::string path_text(const std::filesystem::path& path) {
  return text::decode_utf8_lossy(path.native());
}

}  // namespace io
