#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "error/codes.h"
#include "error/expected.h"
#include "io/fd.h"
#include "io/io.h"
#include "text/utf8.h"

extern char** environ;

namespace platform::process {
namespace {

using Clock = std::chrono::steady_clock;

// Scripts print a few lines; what goes beyond this is read (so the writer never blocks) and
// dropped.
constexpr std::size_t kCaptureLimit = std::size_t{4} << 20;

constexpr std::string_view kTimedOut = "Nimbrel Skin operation timed out.";

// Once the shell has ended, its output is read for at most this long: a process that the script
// left running in the background may hold the pipes open for good, and the call answers with
// what was read by then.
constexpr auto kReadGrace = std::chrono::seconds(1);

// Where no process descriptor tells the shell's end, the loop asks for it at each tick: 1 ms after
// the pipes last had something to say (a shell that closes them is ending), twice as long at each
// quiet tick after, and never longer than this.
constexpr int kLongestExitTickMs = 20;

std::string os_text(int code) {
  return std::strerror(code);
}

struct Pipe {
  io::Fd read;
  io::Fd write;
};

std::optional<Pipe> make_pipe() {
  std::array<int, 2> fds{};
  // Close-on-exec so that a script started by another thread at the same moment never inherits
  // this call's pipes.
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::nullopt;
  return Pipe{io::Fd(fds[0]), io::Fd(fds[1])};
}

// The child starts with an empty signal mask and default dispositions, whatever the calling
// thread blocks or the application ignores (SIGPIPE above all): a script must not inherit them.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    initialised_ = ::posix_spawnattr_init(&attr_) == 0;
    if (!initialised_) return;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ok_ = ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
          ::posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
          ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (initialised_) ::posix_spawnattr_destroy(&attr_);
  }
  bool ok() const { return ok_; }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool initialised_ = false;
  bool ok_ = false;
};

class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// Waits for the child without a limit so that it is never left a zombie.
int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  reap(pid);
}

// A descriptor that becomes readable when the shell ends; none (-1) where the kernel or a sandbox
// refuses pidfd_open (Linux 5.3), and the loop asks at each tick instead. Nothing but the errno
// when the call fails otherwise.
error::Expected<io::Fd, int> shell_end_descriptor(pid_t pid) {
  io::Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (pidfd.open() || io::refused_call(errno)) return pidfd;
  return error::unexpected(errno);
}

// The shell's wait status once it has ended and is reaped, nothing while it runs, or the errno of
// a failed wait. `watched` is the shell's entry of the poll just made: its process descriptor, or
// a negative one (which poll skips) where the shell is asked at each tick.
error::Expected<std::optional<int>, int> shell_end(pid_t pid, const pollfd& watched) {
  if (watched.fd >= 0) {
    if (watched.revents == 0) return std::nullopt;
    return reap(pid);
  }
  int status = 0;
  const pid_t ended = ::waitpid(pid, &status, WNOHANG);
  if (ended == pid) return status;
  if (ended == 0 || errno == EINTR) return std::nullopt;
  return error::unexpected(errno);
}

// One captured stream: reads whatever is there, keeps up to the capture limit.
struct Stream {
  io::Fd fd;
  std::string bytes;

  // False on a read failure (errno set); the stream closes itself at end of file. Reads a bounded
  // amount per call, so that a script that never stops writing still meets the time limit.
  bool drain() {
    std::array<char, 65536> chunk{};
    for (int reads = 0; reads < 16; ++reads) {
      const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
      if (n > 0) {
        const std::size_t room = kCaptureLimit - std::min(kCaptureLimit, bytes.size());
        bytes.append(chunk.data(), std::min(room, static_cast<std::size_t>(n)));
        continue;
      }
      if (n == 0) {
        fd.reset();
        return true;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return false;
    }
    return true;
  }
};

int poll_timeout_ms(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

Clock::time_point deadline_after(std::uint64_t seconds) {
  // Far beyond any real limit, and small enough not to overflow the clock.
  constexpr std::uint64_t kMaxSeconds = std::uint64_t{100} * 365 * 24 * 3600;
  return Clock::now() + std::chrono::seconds(std::min(seconds, kMaxSeconds));
}

std::string trimmed(std::string_view bytes) {
  const std::string decoded = text::decode_utf8_lossy(bytes);
  return std::string(text::trim_white_space(decoded));
}

}  // namespace

error::Result<Output> run_fixed(const std::vector<std::string>& args, std::uint64_t limit_seconds) {
  auto out_pipe = make_pipe();
  if (!out_pipe) return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(errno));
  auto err_pipe = make_pipe();
  if (!err_pipe) return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(errno));

  FileActions actions;
  if (!actions.ok()) return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(ENOMEM));
  // dup2 clears close-on-exec on the child's copies; the originals close at exec.
  if (int rc =
          ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      rc != 0) {
    return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(rc));
  }
  if (int rc =
          ::posix_spawn_file_actions_adddup2(actions.get(), out_pipe->write.get(), STDOUT_FILENO);
      rc != 0) {
    return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(rc));
  }
  if (int rc =
          ::posix_spawn_file_actions_adddup2(actions.get(), err_pipe->write.get(), STDERR_FILENO);
      rc != 0) {
    return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(rc));
  }

  SpawnAttributes attributes;
  if (!attributes.ok()) return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(EINVAL));

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>("/bin/bash"));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (int rc =
          ::posix_spawn(&pid, "/bin/bash", actions.get(), attributes.get(), argv.data(), environ);
      rc != 0) {
    return error::fail(error::code::ENGINE_LAUNCH_FAILED, os_text(rc));
  }
  const Clock::time_point deadline = deadline_after(limit_seconds);
  out_pipe->write.reset();
  err_pipe->write.reset();

  auto pidfd = shell_end_descriptor(pid);
  if (!pidfd) {
    kill_and_reap(pid);
    return error::fail(error::code::ENGINE_WAIT_FAILED, os_text(pidfd.error()));
  }

  std::array<Stream, 2> streams{Stream{std::move(out_pipe->read), {}},
                                Stream{std::move(err_pipe->read), {}}};
  for (Stream& s : streams) ::fcntl(s.fd.get(), F_SETFL, O_NONBLOCK);

  // Both pipes are read while the script runs, so a script that prints more than a pipe holds
  // still ends; once it has ended, reading goes on to the end of both streams, but for no longer
  // than the grace, so that a background process holding the pipes cannot keep the call waiting.
  std::optional<int> status;
  Clock::time_point read_until = deadline;
  int tick_ms = 1;
  for (;;) {
    const bool streams_open = streams[0].fd.open() || streams[1].fd.open();
    if (status && !streams_open) break;
    if (Clock::now() >= read_until) {
      if (status) break;
      kill_and_reap(pid);
      return error::fail(error::code::ENGINE_TIMEOUT, kTimedOut);
    }
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    if (!status) fds[count++] = pollfd{pidfd->get(), POLLIN, 0};
    std::array<Stream*, 3> owner{};
    for (Stream& s : streams) {
      if (!s.fd.open()) continue;
      owner[count] = &s;
      fds[count++] = pollfd{s.fd.get(), POLLIN, 0};
    }
    int timeout_ms = poll_timeout_ms(read_until);
    if (!status && !pidfd->open()) timeout_ms = std::min(timeout_ms, tick_ms);
    const int ready = ::poll(fds.data(), count, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      if (!status) kill_and_reap(pid);
      return error::fail(error::code::ENGINE_WAIT_FAILED, os_text(code));
    }
    tick_ms = ready > 0 ? 1 : std::min(tick_ms * 2, kLongestExitTickMs);
    for (nfds_t i = 0; i < count; ++i) {
      if (owner[i] == nullptr || fds[i].revents == 0) continue;
      if (!owner[i]->drain()) {
        const int code = errno;
        if (!status) kill_and_reap(pid);
        return error::fail(error::code::ENGINE_OUTPUT_FAILED, os_text(code));
      }
    }
    if (status) continue;
    auto ended = shell_end(pid, fds[0]);
    // A failed wait leaves no child of ours to kill: waitpid fails only for a pid that is not one.
    if (!ended) return error::fail(error::code::ENGINE_WAIT_FAILED, os_text(ended.error()));
    if (*ended) {
      status = *ended;
      read_until = Clock::now() + kReadGrace;
    }
  }

  Output output{trimmed(streams[0].bytes), trimmed(streams[1].bytes)};
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return output;
  return error::fail(error::code::ENGINE_OPERATION_FAILED,
                     output.err.empty() ? std::move(output.out) : std::move(output.err));
}

}  // namespace platform::process
