#include "services/theme_store/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

namespace {

// A taken lock is asked for again after this pause, since a wait inside flock() cannot be ended
// at a deadline. The step is short, so that a lock let go is taken up soon, and fixed, so that a
// writer that has waited long stands the same chance as one that has just come.
constexpr std::chrono::milliseconds kLockPoll{5};

}  // namespace

error::Result<ThemeWriterLock> ThemeWriterLock::acquire(const std::filesystem::path& library,
                                                        std::string_view id, std::string_view code,
                                                        WriterDeadline deadline) {
  const auto file = library / ("." + std::string(id) + ".lock");
  // A file of its own per call: flock belongs to the open file, so two threads of this process
  // exclude each other exactly as two processes do. O_NOFOLLOW keeps a planted link from leading
  // out of the library; O_NONBLOCK keeps a planted FIFO from holding the thread in open().
  platform::Fd fd(
      ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.open()) return error::fail(platform::io_error_with_os_number(code, errno));
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return ThemeWriterLock(std::move(fd));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return error::fail(platform::io_error_with_os_number(code, errno));
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return error::fail(code, "Another save of this theme is still in progress.");
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kLockPoll, deadline - now));
  }
}

}  // namespace services::theme_store
