// Test support: work done in a child process, for what a test must not do to the test binary
// itself: lower its limits, or mount folders in a mount namespace of its own.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace test_support {

// Runs `work` in a forked child and gives what it returned (0 to 255, a code of the test's own),
// or -1 when no child could be made or it did not end by itself.
template <class Work>
int in_child(const Work& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(work());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: gives it a mount namespace of its own whose mounts reach no other process, so that
// what it mounts goes with it. False when the system refuses (not root, or no namespaces).
inline bool enter_private_mounts() {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Why no child can have mounts of its own here, for a test to skip with; nothing when it can.
inline std::optional<std::string> no_private_mounts() {
  if (::geteuid() != 0) return "mounting needs root, which this test runs without";
  const int entered = in_child([] { return enter_private_mounts() ? 0 : errno; });
  if (entered == 0) return std::nullopt;
  return "no mount namespace of its own for a child: " +
         std::string(entered > 0 ? std::strerror(entered) : "the child did not end");
}

// In a child: mounts the folder `from` at `to` as well (a bind mount), as a user may.
inline bool bind_mount(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// In a child: closes every descriptor but the standard three and lets it open `more` at most, so
// that its descriptors are counted from a known start.
inline bool limit_descriptors(unsigned more) {
  // The undefined-behaviour sanitizer checks an object's type at the first member call it meets
  // on it, through a pipe of its own: the error categories' are met here, while it can make one.
  for (const std::error_category* category : {&std::generic_category(), &std::system_category()}) {
    static_cast<void>(*category == std::generic_category());
    static_cast<void>(category->message(EMFILE));
  }
  if (::close_range(3, ~0U, 0) != 0) return false;
  const rlimit limit{.rlim_cur = 3 + more, .rlim_max = 3 + more};
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace test_support
