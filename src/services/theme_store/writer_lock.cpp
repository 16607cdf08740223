#include "services/theme_store/writer_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "services/theme_store/managed_paths.h"

namespace services::theme_store {

namespace {

using Clock = std::chrono::steady_clock;

// A wait inside flock() cannot be ended once the holder turns out to have stopped, so a taken
// lock is asked for again: as soon as a writer closes the lock file (which it does right after
// letting the lock go), and in any case after this pause (the close of a killed writer comes just
// before the kernel drops its lock). Woken at once as a waiter inside flock() would be, a waiting
// writer does not lose every turn to writers that ask again right after they finish.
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

// The moment its holder took the lock, in nanoseconds of the steady clock (which all processes of
// the machine share), as every writer that takes the lock records it at the start of the lock
// file. None: the lock file holds no moment (empty, or one that records none, below).
using LockMoment = std::optional<std::int64_t>;

// Only a regular file with a single link is the library's own lock file: any other file under its
// name (a user's file hard-linked there, a device) is neither written nor read as a record. The
// lock then still excludes; the waiters count its holder's time from their own call.
bool records_moments(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

LockMoment read_lock_moment(int fd) {
  std::int64_t moment = 0;
  if (!records_moments(fd) || ::pread(fd, &moment, sizeof moment, 0) != sizeof moment) {
    return std::nullopt;
  }
  return moment;
}

// A moment left unwritten (a lock file opened read-only, or none of the library's own) costs no
// exclusion, only the record.
void record_lock_moment(int fd) {
  if (!records_moments(fd)) return;
  const std::int64_t moment =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  // The write's outcome is not needed: one that fails or falls short leaves a moment that only the
  // waiters' clamps and comparisons (below) ever see.
  std::ignore = ::pwrite(fd, &moment, sizeof moment, 0);
}

// What a waiting writer knows of the lock's holder.
struct Holder {
  LockMoment moment;        // read at the look that met this holder
  Clock::time_point since;  // where the waiter counts this holder's time from
};

// Where a waiter asked for at `asked` counts the time of the first holder it meets from, having
// read `moment` at `now`. The moment is taken only within the bounds that the waiter knows: no
// earlier than the ask (the waiter waits for a holder from its call on) and no later than now; a
// moment still to come (written by another boot's clock, as the lock file outlives a restart of
// the machine) is unknown. These clamps keep a moment from any clock from shortening the wait.
Clock::time_point first_holder_since(const LockMoment& moment, Clock::time_point asked,
                                     Clock::time_point now) {
  if (!moment) return asked;
  const Clock::time_point taken(
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(*moment)));
  return taken > now ? asked : std::max(asked, taken);
}

std::filesystem::path lock_file(const std::filesystem::path& library, std::string_view id) {
  return library / ("." + std::string(id) + ".lock");
}

// The lock file, to be written by the writer that takes the lock. A lock file left read-only
// still excludes, without the record of its moments. A file of its own per call: flock belongs to
// the open file, so two threads of this process exclude each other exactly as two processes do.
// O_NOFOLLOW keeps a planted link from leading out of the library; O_NONBLOCK keeps a planted FIFO
// from holding the thread in open().
io::Fd open_lock_file(const std::filesystem::path& file) {
  constexpr int kFlags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  io::Fd fd(::open(file.c_str(), O_RDWR | kFlags, 0666));
  if (!fd.open() && errno == EACCES) fd = io::Fd(::open(file.c_str(), O_RDONLY | kFlags, 0666));
  return fd;
}

}  // namespace

ThemeWriterLock::~ThemeWriterLock() {
  // Let go before the close that wakes the writers waiting for it.
  if (fd_.open()) ::flock(fd_.get(), LOCK_UN);
}

error::Result<ThemeWriterLock> ThemeWriterLock::acquire(const std::filesystem::path& library,
                                                        std::string_view id, std::string_view code,
                                                        WriterWait wait) {
  const auto file = lock_file(library, id);
  io::Fd fd = open_lock_file(file);
  if (!fd.open()) return error::fail(io::io_error_with_os_number(code, errno));
  // Watched from the first refusal on, before the lock is asked for again, so that no close in
  // between goes unseen.
  std::optional<CloseWatch> closes;
  std::optional<Holder> holder;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      record_lock_moment(fd.get());
      return ThemeWriterLock(std::move(fd));
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return error::fail(io::io_error_with_os_number(code, errno));
    if (!closes) {
      closes.emplace(file);
      continue;
    }
    const auto now = Clock::now();
    const LockMoment seen = read_lock_moment(fd.get());
    if (!holder) {
      holder = Holder{seen, first_holder_since(seen, wait.asked, now)};
    } else if (seen != holder->moment) {
      // The lock changed hands since the last look. Past the first holder the moment is only
      // compared: the new holder's time counts from this look.
      holder = Holder{seen, now};
    } else if (now - holder->since >= wait.bound) {
      // Only on a second look at one moment: a writer that has just taken the lock may not have
      // written its moment yet at the first.
      return error::fail(code, "Another save of this theme is still in progress.");
    }
    closes->wait(kLockPoll);
  }
}

std::optional<ThemeWriterLock> ThemeWriterLock::try_acquire(const std::filesystem::path& library,
                                                            std::string_view id) {
  io::Fd fd = open_lock_file(lock_file(library, id));
  if (!fd.open()) return std::nullopt;
  int locked = 0;
  do {
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return std::nullopt;
  record_lock_moment(fd.get());
  return ThemeWriterLock(std::move(fd));
}

}  // namespace services::theme_store
