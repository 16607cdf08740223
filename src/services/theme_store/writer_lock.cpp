#include "services/theme_store/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <utility>

#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

error::Result<ThemeWriterLock> ThemeWriterLock::acquire(const std::filesystem::path& library,
                                                        std::string_view id,
                                                        std::string_view code) {
  const auto file = library / ("." + std::string(id) + ".lock");
  // A file of its own per call: flock belongs to the open file, so two threads of this process
  // exclude each other exactly as two processes do. O_NOFOLLOW keeps a planted link from leading
  // out of the library; O_NONBLOCK keeps a planted FIFO from holding the thread in open().
  io::Fd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.open()) return error::fail(io::io_error_with_os_number(code, errno));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return error::fail(io::io_error_with_os_number(code, errno));
  }
  return ThemeWriterLock(std::move(fd));
}

}  // namespace services::theme_store
