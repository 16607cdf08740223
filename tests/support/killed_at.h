// Test support: work killed (SIGKILL) on entering its n-th call of one system call, by strace's
// fault injection, as a process killed by the user, the system or a power cut at that moment.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Where strace is, or nothing when this machine has none.
inline std::optional<std::filesystem::path> strace_path() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return std::nullopt;
}

enum class Ending {
  Killed,    // killed at the chosen call
  Finished,  // `work` made fewer such calls and ended by itself (its code in `code`)
  Untraced,  // strace could not trace the child, or it ended otherwise
};
struct Outcome {
  Ending ending;
  int code = 0;
};

// Runs `work` (returning a code of 0 to 255) in a child that strace kills on entering its `nth`
// call of `syscall` (a name such as "fsync", or names such as "rename,renameat", each of them
// counted on its own: the calls of one libc function differ between its versions). The child waits
// to be traced before it starts: it asks for an answer that only strace gives (getpgid answered
// with a value no process group has).
template <class Work>
Outcome killed_at_call(const std::filesystem::path& strace, std::string_view syscall, int nth,
                       const Work& work) {
  constexpr long kTracedAnswer = 4242424;
  const pid_t child = ::fork();
  if (child < 0) return {Ending::Untraced};
  if (child == 0) {
    // A tracer that is not this child's parent may attach where the system restricts ptrace.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    for (int waited = 0; ::syscall(SYS_getpgid, 0) != kTracedAnswer; ++waited) {
      if (waited == 20'000) ::_exit(254);
      ::usleep(1000);
    }
    ::_exit(work());
  }
  const std::string pid = std::to_string(child);
  const std::string trace = "trace=getpgid," + std::string(syscall);
  const std::string answer = "inject=getpgid:retval=" + std::to_string(kTracedAnswer);
  const std::string kill =
      "inject=" + std::string(syscall) + ":signal=KILL:when=" + std::to_string(nth);
  const pid_t tracer = ::fork();
  if (tracer == 0) {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    ::execl(strace.c_str(), "strace", "-qq", "-o", "/dev/null", "-e", trace.c_str(), "-e",
            answer.c_str(), "-e", kill.c_str(), "-p", pid.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (tracer > 0) {
    int ignored = 0;
    while (::waitpid(tracer, &ignored, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return {Ending::Killed};
  if (WIFEXITED(status) && WEXITSTATUS(status) != 254)
    return {Ending::Finished, WEXITSTATUS(status)};
  return {Ending::Untraced};
}

}  // namespace test_support
