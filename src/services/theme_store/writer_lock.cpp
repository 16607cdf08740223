#include "services/theme_store/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "services/theme_store/fs.h"

namespace services::theme_store {

ThemeWriterLock::ThemeWriterLock(ThemeWriterLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ThemeWriterLock::~ThemeWriterLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of its open file releases the lock
}

error::Result<ThemeWriterLock> ThemeWriterLock::acquire(const std::filesystem::path& library,
                                                        std::string_view id,
                                                        std::string_view code) {
  const auto file = library / ("." + std::string(id) + ".lock");
  // A file of its own per call: flock belongs to the open file, so two threads of this process
  // exclude each other exactly as two processes do. O_NOFOLLOW keeps a planted link from leading
  // out of the library; O_NONBLOCK keeps a planted FIFO from holding the thread in open().
  const int fd =
      ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return error::fail(io_error(code, errno));
  ThemeWriterLock lock(fd);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return error::fail(io_error(code, errno));
  }
  return lock;
}

}  // namespace services::theme_store
