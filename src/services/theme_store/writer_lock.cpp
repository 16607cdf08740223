#include "services/theme_store/writer_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

namespace {

using Clock = std::chrono::steady_clock;

// A wait inside flock() cannot be ended at a deadline, so a taken lock is asked for again: as
// soon as a writer closes the lock file (which it does right after letting the lock go), and in
// any case after this pause (the close of a killed writer comes just before the kernel drops its
// lock). Woken at once as a waiter inside flock() would be, a waiting writer does not lose every
// turn to writers that ask again right after they finish.
constexpr std::chrono::milliseconds kLockPoll{5};

// Sees the closes of one lock file; without inotify (no instance left) only the pause remains.
class CloseWatch {
 public:
  explicit CloseWatch(const std::filesystem::path& file)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_.open() && ::inotify_add_watch(fd_.get(), file.c_str(), IN_CLOSE | IN_DONT_FOLLOW) < 0) {
      fd_.reset();
    }
  }

  // Until a writer closes the file or `pause` has passed.
  void wait(Clock::duration pause) const {
    if (!fd_.open()) {
      std::this_thread::sleep_for(pause);
      return;
    }
    pollfd watched{.fd = fd_.get(), .events = POLLIN, .revents = 0};
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(pause).count();
    ::poll(&watched, 1, static_cast<int>(millis));
    std::array<char, 4096> events{};
    while (::read(fd_.get(), events.data(), events.size()) > 0) {
    }
  }

 private:
  io::Fd fd_;
};

}  // namespace

ThemeWriterLock::~ThemeWriterLock() {
  // Let go before the close that wakes the writers waiting for it.
  if (fd_.open()) ::flock(fd_.get(), LOCK_UN);
}

error::Result<ThemeWriterLock> ThemeWriterLock::acquire(const std::filesystem::path& library,
                                                        std::string_view id, std::string_view code,
                                                        WriterDeadline deadline) {
  const auto file = library / ("." + std::string(id) + ".lock");
  // A file of its own per call: flock belongs to the open file, so two threads of this process
  // exclude each other exactly as two processes do. O_NOFOLLOW keeps a planted link from leading
  // out of the library; O_NONBLOCK keeps a planted FIFO from holding the thread in open().
  io::Fd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.open()) return error::fail(io::io_error_with_os_number(code, errno));
  // Watched from the first refusal on, before the lock is asked for again, so that no close in
  // between goes unseen.
  std::optional<CloseWatch> closes;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return ThemeWriterLock(std::move(fd));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return error::fail(io::io_error_with_os_number(code, errno));
    if (!closes) {
      closes.emplace(file);
      continue;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return error::fail(code, "Another save of this theme is still in progress.");
    }
    closes->wait(std::min<Clock::duration>(kLockPoll, deadline - now));
  }
}

}  // namespace services::theme_store
