// Test support: another process that holds the writer lock of a theme id and is stopped, as a
// writer stopped by SIGSTOP in the middle of its work is.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "error/codes.h"
#include "services/theme_store/writer_lock.h"

namespace test_support {

class StoppedLockHolder {
 public:
  // A writer that took the lock of `lock_file` and recorded nothing in it, as one that may not
  // write the file does. Returns once the child holds the lock (see holding()).
  explicit StoppedLockHolder(const std::filesystem::path& lock_file) {
    start([&] {
      // Only async-signal-safe calls in the child of a threaded process.
      const int fd = ::open(lock_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
      return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    });
  }

  // A writer that took the lock of `id` in `library` as every writer does, recording when it
  // took it. Its child runs the store's own code, which allocates: make it before the test
  // starts threads of its own.
  StoppedLockHolder(const std::filesystem::path& library, std::string_view id) {
    start([&] {
      return services::theme_store::ThemeWriterLock::acquire(
          library, id, error::code::CREATE_THEME_STAGING_FAILED, {});
    });
  }

  StoppedLockHolder(const StoppedLockHolder&) = delete;
  StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;
  ~StoppedLockHolder() { release(); }

  bool holding() const { return holding_; }

  // Whether the child still lives, and so still holds the lock: a test whose writers took the
  // lock after all tells from this whether something outside it ended the child.
  bool still_holding() {
    if (child_ <= 0) return false;
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == 0) return true;
    child_ = -1;
    holding_ = false;
    return false;
  }

  // Kills the child; the kernel drops its lock.
  void release() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    holding_ = false;
  }

 private:
  // Forks a child that runs `take` and, holding what it returned (the lock, unless it is false),
  // stops itself.
  template <class Take>
  void start(const Take& take) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      const auto held = take();
      if (!held) ::_exit(1);
      if (::write(ready[1], "h", 1) != 1) ::_exit(1);
      ::raise(SIGSTOP);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    holding_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }

  pid_t child_ = -1;
  bool holding_ = false;
};

}  // namespace test_support
