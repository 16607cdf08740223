/*
 * Tests run_fixed, which runs an argument vector whose first element is a script, under a limit in
 * seconds, and returns either the captured standard output and error or an error with a code and a
 * message. The RunFixed fixture writes each script body into a per-test temporary directory. The
 * tests cover how exit status and both streams become the result, argument passing, time-outs,
 * large or endless output, background children that keep the pipes open, and inherited signal
 * handling. They also run the same scripts where pidfd_open is refused, and check that many runs
 * leave no zombie and no open descriptor.
 */
#include "platform/process.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/syscall_filter.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::process::run_fixed;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
using test_support::write_script;

class RunFixed : public ::testing::Test {
 protected:
  // Numbers each file s0.sh, s1.sh and so on, so several scripts in one test never overwrite each
  // other; the returned path is used as the first argument to run_fixed.
  std::string script(std::string_view body) {
    return write_script(dir_.path() / ("s" + std::to_string(next_++) + ".sh"), body).string();
  }
  TempDir dir_;
  int next_ = 0;
};

// success chooses which pair of expected fields is compared; the other pair is left empty.
struct OutcomeCase {
  const char* name;
  const char* body;
  bool success;
  const char* out;      // on success
  const char* err;      // on success
  const char* code;     // on failure
  const char* message;  // on failure
};

// Traced: "stderr wins on failure" expects the trimmed stderr even though stdout has text, and
// "stdout when stderr empty" falls back to trimmed stdout. In "invalid utf-8 replaced", the lone
// byte and the cut-off two-byte sequence each become one replacement character. In "standard input
// is empty", cat would block until the limit if stdin were left open.
TEST_F(RunFixed, OutcomesFollowExitStatusAndStreams) {
  const std::vector<OutcomeCase> cases = {
      {"json object trimmed", R"(printf '  {"a":1}\n')", true, R"({"a":1})", "", "", ""},
      {"stderr kept on success", "echo out; echo ' detail ' >&2", true, "out", "detail", "", ""},
      {"stderr wins on failure", "echo out; echo 'went wrong' >&2; exit 3", false, "", "",
       "ENGINE_OPERATION_FAILED", "went wrong"},
      {"stdout when stderr empty", "echo ' only out '; exit 1", false, "", "",
       "ENGINE_OPERATION_FAILED", "only out"},
      {"nothing at all", "exit 1", false, "", "", "ENGINE_OPERATION_FAILED", ""},
      {"killed by a signal", "echo before >&2; kill -9 $$", false, "", "",
       "ENGINE_OPERATION_FAILED", "before"},
      {"invalid utf-8 replaced", R"(printf 'a\xffb\xe4\xb8')", true,
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       "", "", ""},
      {"unicode white space trimmed", R"(printf '\xe3\x80\x80x\xc2\xa0\n')", true, "x", "", "", ""},
      {"standard input is empty", "cat; echo done", true, "done", "", "", ""},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run_fixed({script(c.body)}, 10);
    // ASSERT leaves this case early, so the wrong side of the result is never dereferenced.
    ASSERT_EQ(result.has_value(), c.success);
    if (c.success) {
      EXPECT_EQ(result->out, c.out);
      EXPECT_EQ(result->err, c.err);
    } else {
      EXPECT_EQ(result.error().code, c.code);
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

TEST_F(RunFixed, MissingScriptIsReportedByTheShell) {
  auto result = run_fixed({(dir_.path() / "absent.sh").string(), "--json"}, 10);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "ENGINE_OPERATION_FAILED");
  // The match is on a substring because the rest of the message is worded by the shell.
  EXPECT_NE(result.error().message.find("No such file or directory"), std::string::npos);
}

// "$#" proves the count and the brackets show each argument whole: the empty one prints as [] and
// the quotes, $HOME and backticks stay literal. With five values the expected output begins
// "5\n[two  blanks]".
TEST_F(RunFixed, ArgumentsArriveUnsplit) {
  const std::vector<std::string> values = {"two  blanks", "it's \"quoted\" $HOME `x`", "春日 主题",
                                           "", "--name"};
  std::vector<std::string> args = {
      script(R"(echo "$#"; for a in "$@"; do printf '[%s]' "$a"; done)")};
  args.insert(args.end(), values.begin(), values.end());
  auto result = run_fixed(args, 10);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  std::string expected = std::to_string(values.size()) + "\n";
  for (const auto& v : values) expected += "[" + v + "]";
  EXPECT_EQ(result->out, expected);
}

TEST_F(RunFixed, TimeLimitKillsTheShell) {
  const auto start = std::chrono::steady_clock::now();
  auto result = run_fixed({script("sleep 15")}, 1);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "ENGINE_TIMEOUT");
  EXPECT_EQ(result.error().message, "Nimbrel Skin operation timed out.");
  // Under 3 s with a 1 s limit shows the shell was killed rather than waited for through its 15 s
  // sleep.
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(RunFixed, EndlessOutputStillMeetsTheLimit) {
  const auto start = std::chrono::steady_clock::now();
  // The pipe never runs dry, so the limit must be enforced while output is still being read.
  auto result = run_fixed({script("cat /dev/zero")}, 1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "ENGINE_TIMEOUT");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(RunFixed, OutputBeyondAPipeBufferSucceeds) {
  auto result = run_fixed({script("head -c 1048576 /dev/zero | tr '\\0' x")}, 10);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // 1 MiB is more than a pipe holds, so the parent has to drain while the script runs; the exact
  // size shows nothing was dropped at this size.
  EXPECT_EQ(result->out.size(), 1048576u);
}

// Both streams fill at once, stdout from a background pipeline, so reading only one stream at a
// time would deadlock.
TEST_F(RunFixed, LargeOutputOnBothStreamsDoesNotDeadlock) {
  auto result = run_fixed({script("head -c 4194304 /dev/zero | tr '\\0' o &\n"
                                  "head -c 4194304 /dev/zero | tr '\\0' e >&2\n"
                                  "wait\necho end >&2")},
                          20);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // The capture keeps a bounded amount of each stream and drops the rest.
  EXPECT_GE(result->out.size(), 1048576u);
  EXPECT_LE(result->out.size(), 4194304u);
  EXPECT_GE(result->err.size(), 1048576u);
}

// Each script passes the background sleep's pid to the pids file given as $1; >> keeps both cases'
// pids so that the loop at the end can kill them.
TEST_F(RunFixed, BackgroundChildHoldingThePipesDoesNotHoldTheAnswer) {
  // The shell ends at once; what it started keeps both pipes open far beyond the limit.
  const std::string pids = (dir_.path() / "pids").string();
  struct Case {
    const char* body;
    bool success;
    const char* text;  // standard output on success, the message on failure
  };
  for (const Case& c : std::initializer_list<Case>{
           {"sleep 30 &\necho $! >>\"$1\"\necho started", true, "started"},
           {"sleep 30 &\necho $! >>\"$1\"\necho 'went wrong' >&2\nexit 4", false, "went wrong"},
       }) {
    SCOPED_TRACE(c.body);
    const auto start = std::chrono::steady_clock::now();
    auto result = run_fixed({script(c.body), pids}, 10);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.has_value(), c.success);
    EXPECT_EQ(c.success ? result->out : result.error().message, c.text);
    // The sleep lasts 30 s, so finishing within 4 s means the run stopped waiting for the pipes
    // soon after the shell ended.
    EXPECT_LT(took, std::chrono::seconds(4)) << "the limit is 10 s, the grace after the end 1 s";
  }
  std::ifstream started(pids);
  for (pid_t pid = 0; started >> pid;) ::kill(pid, SIGKILL);
}

// An ignored SIGPIPE would survive into the script. yes would then see a write error instead of
// dying, and PIPESTATUS would differ from 141, the shell's 128 plus the signal number.
TEST_F(RunFixed, ScriptsStartWithDefaultSignalHandling) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  auto result = run_fixed({script("yes | head -c 1 >/dev/null; echo \"${PIPESTATUS[0]}\"")}, 10);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->out, "141");  // killed by SIGPIPE, as in a terminal
}

// What a run answered, as one line to compare; "unreaped" is added when the shell was left a
// zombie.
std::string outcome(const error::Result<platform::process::Output>& result) {
  std::string text = result ? "out=" + result->out + " err=" + result->err
                            : result.error().code + ": " + result.error().message;
  // With WNOHANG, waitpid returns -1 and ECHILD only when there are no children at all. It returns
  // 0 for a live child or a pid for a zombie, which it also reaps.
  if (::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) text += " unreaped";
  return text;
}

// Runs the script in a child whose pidfd_open answers `refusal`, and gives what the run answered.
std::string run_where_pidfd_open_fails(int refusal, const std::vector<std::string>& args,
                                       std::uint64_t limit_seconds, const fs::path& answer) {
  // The filter is installed in a separate process so the test process keeps pidfd_open; the run's
  // answer comes back through the answer file, and an exit status of 1 means the filter could not
  // be installed.
  const int ran = test_support::in_child([&] {
    if (!test_support::refuse_syscalls({.pidfd_open = refusal})) return 1;
    write_file(answer, outcome(run_fixed(args, limit_seconds)));
    return 0;
  });
  return ran == 0 ? read_file(answer) : "the child failed: " + std::to_string(ran);
}

TEST_F(RunFixed, KernelsAndSandboxesWithoutPidfdOpenRunScriptsAlike) {
  const std::string pids = (dir_.path() / "pids").string();
  struct Case {
    const char* name;
    const char* body;
    std::uint64_t limit_seconds;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"output", "echo ' out '; echo detail >&2", 10, "out=out err=detail"},
      {"failure", "echo out; echo 'went wrong' >&2; exit 3", 10,
       "ENGINE_OPERATION_FAILED: went wrong"},
      {"more than a pipe holds", "head -c 1048576 /dev/zero | tr '\\0' x", 10,
       "out=" + std::string(1048576, 'x') + " err="},
      {"time-out", "sleep 15", 1, "ENGINE_TIMEOUT: Nimbrel Skin operation timed out."},
      {"background process holding the pipes", "sleep 30 &\necho $! >>\"$1\"\necho started", 10,
       "out=started err="},
  };
  // ENOSYS and EPERM are both expected to make run_fixed fall back and give exactly what the
  // normal path gives, the time-out and the background child included.
  for (const int refusal : {ENOSYS, EPERM}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(std::strerror(refusal)) + ", " + c.name);
      const std::string got = run_where_pidfd_open_fails(refusal, {script(c.body), pids},
                                                         c.limit_seconds, dir_.path() / "answer");
      // EXPECT_TRUE and a 200-character prefix keep the 1 MiB expectation out of the failure
      // report.
      EXPECT_TRUE(got == c.expected) << got.substr(0, 200);
    }
  }
  std::ifstream started(pids);
  for (pid_t pid = 0; started >> pid;) ::kill(pid, SIGKILL);
}

// A refusal other than ENOSYS or EPERM is not treated as pidfd_open being missing: the run fails
// with the strerror text.
TEST_F(RunFixed, OtherFailuresOfPidfdOpenFailTheWait) {
  EXPECT_EQ(run_where_pidfd_open_fails(EMFILE, {script("echo ok")}, 10, dir_.path() / "answer"),
            "ENGINE_WAIT_FAILED: Too many open files");
}

// The count includes . and .. and the descriptor opendir holds, a constant offset that cancels
// when two counts are compared.
int open_descriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

TEST_F(RunFixed, ManyRunsLeaveNoZombieAndNoDescriptor) {
  const std::string path = script("echo ok");
  const int before = open_descriptors();
  // Over 1000 runs, even one leaked descriptor or unreaped child per run would show.
  for (int i = 0; i < 1000; ++i) {
    auto result = run_fixed({path}, 10);
    ASSERT_TRUE(result.has_value()) << result.error().message;
  }
  EXPECT_EQ(open_descriptors(), before);
  int status = 0;
  const pid_t reaped = ::waitpid(-1, &status, WNOHANG);
  // errno is saved at once, before the EXPECT macros can change it.
  const int failure = errno;
  EXPECT_EQ(reaped, -1);
  EXPECT_EQ(failure, ECHILD);
}

}  // namespace
