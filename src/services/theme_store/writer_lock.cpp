#include "services/theme_store/writer_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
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

// The moment its holder took the lock, which every writer that takes it writes at the start of
// the lock file, in nanoseconds of the steady clock that all processes of the machine share. A
// waiter that reads a new moment knows that the lock changed hands; one that reads the same
// moment for its bound knows that one holder has kept the lock all that time. None: a lock file
// that no writer could write.
using HandOver = std::optional<std::int64_t>;

HandOver read_hand_over(int fd) {
  std::int64_t moment = 0;
  if (::pread(fd, &moment, sizeof moment, 0) != sizeof moment) return std::nullopt;
  return moment;
}

// Not writing it costs no exclusion: the waiters then count the holder's time from their own
// call, as if the lock had not changed hands since.
bool record_hand_over(int fd) {
  const std::int64_t moment =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  return ::pwrite(fd, &moment, sizeof moment, 0) == sizeof moment;
}

// What a waiting writer knows of the lock's holder.
struct Holder {
  HandOver hand_over;
  Clock::time_point since;    // since when it has kept the lock, as far as the waiter can tell
  Clock::time_point checked;  // when the waiter last read the hand-over
};

// Since when the holder that wrote `hand_over` has kept the lock, seen at `now` by a waiter that
// knows it took the lock no earlier than `earliest`. A moment before then counts from then; so
// does one still to come, which the steady clock of this boot never wrote (the lock file
// outlives a restart of the machine).
Clock::time_point held_since(const HandOver& hand_over, Clock::time_point earliest,
                             Clock::time_point now) {
  if (!hand_over) return earliest;
  const Clock::time_point taken(
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(*hand_over)));
  return taken > now ? earliest : std::max(earliest, taken);
}

// The lock file, to be written by the writer that takes the lock. A lock file left read-only
// still excludes, without the record of its hand-overs.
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
  const auto file = library / ("." + std::string(id) + ".lock");
  // A file of its own per call: flock belongs to the open file, so two threads of this process
  // exclude each other exactly as two processes do. O_NOFOLLOW keeps a planted link from leading
  // out of the library; O_NONBLOCK keeps a planted FIFO from holding the thread in open().
  io::Fd fd = open_lock_file(file);
  if (!fd.open()) return error::fail(io::io_error_with_os_number(code, errno));
  // Watched from the first refusal on, before the lock is asked for again, so that no close in
  // between goes unseen.
  std::optional<CloseWatch> closes;
  std::optional<Holder> holder;
  for (;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      record_hand_over(fd.get());
      return ThemeWriterLock(std::move(fd));
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return error::fail(io::io_error_with_os_number(code, errno));
    if (!closes) {
      closes.emplace(file);
      continue;
    }
    const auto now = Clock::now();
    const HandOver seen = read_hand_over(fd.get());
    if (!holder || seen != holder->hand_over) {
      // A holder met first may have kept the lock since before this writer was asked for, which
      // counts only from the ask; one met later took it after the waiter's last look.
      const auto earliest = holder ? holder->checked : wait.asked;
      holder = Holder{seen, held_since(seen, earliest, now), now};
    } else if (now - holder->since >= wait.bound) {
      // Only on a second look at one holder: a writer that has just taken the lock may not have
      // written its moment yet at the first.
      return error::fail(code, "Another save of this theme is still in progress.");
    } else {
      holder->checked = now;
    }
    closes->wait(kLockPoll);
  }
}

}  // namespace services::theme_store
